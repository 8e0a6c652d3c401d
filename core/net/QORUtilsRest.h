#pragma once
// Calls to the suite's REST API and other web services: the plain request, the multipart form
// post, the bearer-token fetch and the authenticated call; Base64 helpers.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include "core/messages/DlgFrontend.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/FieldDefs.h"
#include "platform/net/HttpClient.h"
#include "platform/text/Exceptions.h"

// Malformed JSON where a reply or a record was expected.
class EJSONException : public Exception {
public:
    using Exception::Exception;
};

// The token service's reply.
class TRetornoAutenticacaoVornDMS : public TObjetoSerializavel {
public:
    static TRetornoAutenticacaoVornDMS FromJson(const QString& texto);
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    QString access_token;
    int expires_in = 0;
    QString token_type;
};

// Custom headers added to the next request or form post; emptied after it, whatever its outcome.
extern QList<THttpHeader> CabecalhosHttp;
// Status of the last ExecutaRequisicao (-1 when the server gave none).
extern int UltimoStatusHttp;

// Verbs "GET", "POST", "PUT" and "DELETE" (exact case); any other sends nothing. With Resposta, a
// GET or POST reply goes there and the returned text is empty. Failures raise ENetError.
QString ExecutaRequisicao(const QString& URL, const QString& Verbo, const QString& Corpo, bool UTF8,
                          const QString& ContentType, QIODevice* Resposta = nullptr);
QString EnviaFormulario(const QString& URL, const TMultipartForm& Formulario);
// "token_type access_token", ready for the Authorization header.
QString RetornaTokenAutenticacao(const QString& URLBase, const QString& Login, const QString& Senha);
QString ExecutaRequisicaoAutenticada(const QString& URLBase, const QString& Rota, const QString& Verbo,
                                     const QString& Corpo, const QString& Login, const QString& Senha,
                                     int CodUsuario, QIODevice* Resposta = nullptr);

// Fills the dataset from a JSON array of row objects; nothing for an empty text. A closed set is
// created first, from Definicoes when given, else from the members of the rows.
void JsonParaDataSet(TClientDataSet& DataSet, const QString& Json, const TFieldDefs* Definicoes = nullptr);

// The generic write record: "tabela", optional "where" and "acao", and the rows of "dataset".
struct TRegistroGravacao {
    QString Tabela;
    QString Where;
    QString Acao;
    std::unique_ptr<TClientDataSet> DataSet;
};
// Raises EJSONException on malformed input; characters beyond ASCII must arrive escaped.
TRegistroGravacao LeJsonGravaBanco(const QString& Json);

// Every row (or only the current one) as an array of objects with lower-case member names; with
// Membro, an object holding that array. An empty dataset gives one row of nulls.
QString DataSetParaJson(TDataSet& DataSet, const QString& Membro, bool SomenteLinhaAtual);

// A date-time as the JSON mapper writes it: local ISO 8601 with milliseconds and the UTC offset.
QString DataHoraIso(TDateTime valor);

// Base64 of the UTF-8 bytes, a CRLF after every 76 characters (not the URL-safe alphabet).
QString CodificaBase64(const QString& Texto);
// Raises EConvertError on a text that is not Base64; line breaks are allowed.
QByteArray DecodificaBase64(const QString& Texto);
