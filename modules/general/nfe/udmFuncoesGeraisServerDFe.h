#pragma once
// The DF-e and CT-e download of the general-functions server module: asks the distribution
// service for what arrived for the branch since the last NSU, registers each document in
// FAT_NFE_DOWNLOAD and FAT_XMLNFE_RECEBIDO and moves the branch's NSU counter forward.

#include <QString>

#include "platform/datetime/DateTime.h"

class TJSONCallback;

namespace NfeServer {

// Files that stand in for the CT-e service's answer and documents, for tests of a workstation.
// Empty (the default) reads no file: a file in a shared temporary folder must not inject documents.
struct TArquivosTesteCTe {
    QString Retorno;    // the whole distribution answer
    QString Documento;  // one cteProc for every procCTe item
};
TArquivosTesteCTe& ArquivosTesteCTe();

// Removes every ",", turns "." into "," and reads the machine's number format; 0 when unreadable.
double ConverteValorXML(const QString& Valor);
// A summary's "yyyy-mm-ddThh:nn:ss<zone>" as a moment; now when unreadable.
TDateTime DataEmissaoResumo(const QString& dhEmi);
// Base64 of a gzip stream, inflated: the document's XML (UTF-8).
QString DescompactaDocZip(const QString& conteudo);

bool DistribuicaoDFe(int pEmpresa, int pRevenda, int pNSU, TJSONCallback* cbPfMensagem, QString& pStatus,
                     QString& pMotivo, const QString& pCNPJ);
bool DistribuicaoCTe(int pEmpresa, int pRevenda, int pNSU, TJSONCallback* cbPfMensagem, QString& pStatus,
                     QString& pMotivo, const QString& pCNPJ);

}  // namespace NfeServer
