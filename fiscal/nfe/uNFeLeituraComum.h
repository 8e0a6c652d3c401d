#pragma once
// Steps that the NF-e readers of every layout share.

#include <QString>

#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "platform/xml/XMLDoc.h"

// The xCampo of the obsCont entry in which the suite writes its print options.
inline const QString kMarcaOpcoes = QStringLiteral("OBSQOR");

// A recipient without CNPJ: its CPF, or a foreigner's own identification, for which no CPF of
// zeros is made up.
void LeCPFOuEstrangeiro(const QString& cpf, const QString& idEstrangeiro, TDestinatario& d);

void AdicionaObsCont(TNotaFiscalEletronica& nota, const QString& campo, const QString& texto);

// The suite's print options: "KEY=VALUE;" pieces of the options text; each known key sets its
// property and is kept as one ObsCont entry.
void AplicaOpcoesImpressao(TNotaFiscalEletronica& nota, const QString& opcoes);

// The single text of an element taken from a one-pass view; a null element reads as the empty text.
inline QString Texto(pugi::xml_node elemento) {
    const std::string_view texto = XMLSingleText(elemento);
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}
