/*
 * Flattens a bound cteProc into a TDadosCTe of plain text values. LeDadosCTe copies the XML first,
 * then switches node creation off for the rest of the call and reads key, identification, issuer
 * and value. LeTomador completes the record and relies on that switch already being off.
 */
#include "fiscal/bindings/cte300/uDadosCTe.h"

using namespace procCTe_v300;

namespace {

// Keeps the document from creating the absent nodes its getters are asked for while it is read,
// and gives it back its own setting afterwards.
class TLeituraSemCriar {
public:
    explicit TLeituraSemCriar(TXMLDocument& document)
        : document_(document), creates_(document.CreatesOnRead()) {
        document_.SetCreatesOnRead(false);
    }
    // Runs when a getter throws too, so the caller's document does not stay in the no-create
    // state.
    ~TLeituraSemCriar() { document_.SetCreatesOnRead(creates_); }
    // A copied guard would restore the setting twice, possibly while the other is still reading.
    TLeituraSemCriar(const TLeituraSemCriar&) = delete;
    TLeituraSemCriar& operator=(const TLeituraSemCriar&) = delete;

private:
    TXMLDocument& document_;
    bool creates_;
};

// A party stands for itself by its CNPJ or, a person, by its CPF.
template <class Party>
QString DocumentoDaParte(const Party& party) {
    const QString cnpj = party.Get_CNPJ();
    return cnpj.isEmpty() ? party.Get_CPF() : cnpj;
}

void LeTomador(const IXMLInfCte& infCte, TDadosCTe& dados) {
    // A toma4 with a CNPJ or CPF wins over toma3; without either, the code decides.
    const QString toma4 = DocumentoDaParte(infCte.Get_ide().Get_toma4());
    if (!toma4.isEmpty()) {
        dados.OrigemTomador = TTomadorCTe::Toma4;
        dados.Tomador = toma4;
        return;
    }
    // Code "1" with only a CPF in exped gives Expedidor and that CPF. An empty or unlisted code
    // leaves Nenhum.
    const QString code = infCte.Get_ide().Get_toma3().Get_toma();
    if (code == QLatin1String("0")) {
        dados.OrigemTomador = TTomadorCTe::Remetente;
        dados.Tomador = DocumentoDaParte(infCte.Get_rem());
    } else if (code == QLatin1String("1")) {
        dados.OrigemTomador = TTomadorCTe::Expedidor;
        dados.Tomador = DocumentoDaParte(infCte.Get_exped());
    } else if (code == QLatin1String("2")) {
        dados.OrigemTomador = TTomadorCTe::Recebedor;
        dados.Tomador = DocumentoDaParte(infCte.Get_receb());
    } else if (code == QLatin1String("3")) {
        dados.OrigemTomador = TTomadorCTe::Destinatario;
        dados.Tomador = DocumentoDaParte(infCte.Get_dest());
    }
}

}  // namespace

TDadosCTe LeDadosCTe(const IXMLCteProc& cteProc) {
    TDadosCTe dados;
    dados.XML = cteProc.XML();
    TLeituraSemCriar leitura(*cteProc.OwnerDocument());

    const IXMLInfCte infCte = cteProc.Get_CTe().Get_infCte();
    dados.Chave = infCte.Get_Id();
    // Only a leading prefix is cut: "CTe35" becomes "35", while "35" stays whole.
    if (dados.Chave.startsWith(QLatin1String("CTe"))) {
        dados.Chave.remove(0, 3);
    }
    const IXMLIde ide = infCte.Get_ide();
    dados.Modelo = ide.Get_mod();
    dados.Serie = ide.Get_serie();
    dados.Numero = ide.Get_nCT();
    dados.DataEmissao = ide.Get_dhEmi();
    const IXMLEmit emit_ = infCte.Get_emit();
    dados.CNPJEmitente = emit_.Get_CNPJ();
    dados.IEEmitente = emit_.Get_IE();
    dados.NomeEmitente = emit_.Get_xNome();
    dados.ValorPrestacao = infCte.Get_vPrest().Get_vTPrest();
    LeTomador(infCte, dados);
    return dados;
}
