#pragma once
// The NF-e writer's inside: the document of one run with its invoice, the text forms every group
// uses, and the group families (identification and parties, items, closing groups), each written
// once for the three layouts. A value the layout cannot hold raises Exception with its text.

#include <QString>

#include "fiscal/bindings/nfe200/procNFe_v200.h"
#include "fiscal/bindings/nfe310/procNFe_v310.h"
#include "fiscal/bindings/nfe400/procNFe_v400.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "platform/datetime/DateTime.h"

class TNFeSerializer;

namespace NFeEscrita {

enum class TLayout { v200, v310, v400 };

template <TLayout L>
struct TBinding;
template <>
struct TBinding<TLayout::v400> {
    using TNfeProc = procNFe_v400::IXMLTNfeProc;
    static TNfeProc Novo() { return procNFe_v400::NewnfeProc(); }
    static constexpr const char* Versao = "4.00";
};
template <>
struct TBinding<TLayout::v310> {
    using TNfeProc = procNFe_v310::IXMLTNfeProc;
    static TNfeProc Novo() { return procNFe_v310::NewnfeProc(); }
    static constexpr const char* Versao = "3.10";
};
template <>
struct TBinding<TLayout::v200> {
    using TNfeProc = procNFe_v200::IXMLTNfeProc;
    static TNfeProc Novo() { return procNFe_v200::NewnfeProc(); }
    static constexpr const char* Versao = "2.00";
};

// One run: the new document, the invoice and the serializer whose table and settings it uses.
template <TLayout L>
struct TContexto {
    typename TBinding<L>::TNfeProc nfeProc;
    TNotaFiscalEletronica& nota;
    const TNFeSerializer& serializer;

    auto InfNFe() const { return nfeProc.Get_NFe().Get_infNFe(); }
    // The model 65 and 59 documents (consumer invoices and fiscal coupons).
    bool Consumidor() const {
        const QString& modelo = nota.Identificacao->modNF;
        return modelo == QLatin1String("65") || modelo == QLatin1String("59");
    }
};

// ---- text forms ----

// The value by a FormatFloat pattern with "." as the decimal separator.
QString Numero(const char* padrao, double valor);
inline QString Valor(double valor) {
    return Numero("0.00", valor);
}
// "YYYY-MM-DD"; with the time of day and no zone.
QString Data(TDateTime valor);
QString DataHora(TDateTime valor);
// Cleaned for the document, "&" as "e" (or kept).
QString Limpo(const QString& texto);
QString LimpoComE(const QString& texto);
// A value the layout requires: refused with the element's name when the invoice has none.
const QString& Obrigatorio(const QString& valor, const char* elemento);
// Differs from zero by more than 0.001.
bool Diferente(double valor);
// A text of decimal digits once trimmed.
bool SoDigitos(const QString& texto);

// ---- the writer, for each layout ----

// The finished text of the invoice's NFe element.
template <TLayout L>
QString GeraNFe(TNotaFiscalEletronica& nota, const TNFeSerializer& serializer);

// ide (with NFref), emit, dest and, in 4.00 and 3.10, retirada, entrega and autXML.
template <TLayout L>
void GeraCabecalho(const TContexto<L>& c);
// One det per item: prod, the item's taxes and the item tail.
template <TLayout L>
void GeraDet(const TContexto<L>& c);
// total, transp, cobr and pag, infIntermed, infAdic, exporta, compra, infRespTec.
template <TLayout L>
void GeraFechamento(const TContexto<L>& c);

}  // namespace NFeEscrita
