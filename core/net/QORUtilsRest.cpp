/*
 * Builds HTTP requests, hands them to THttpClient and converts replies and datasets to and from
 * JSON. An authenticated call first posts a login form, turns the reply into an Authorization
 * value, puts it in the global CabecalhosHttp and then runs the plain request, which copies that
 * list and empties it on leaving. The dataset half works both ways: JSON rows become fields and
 * records, and records become objects through LinhaJson and ValorDoCampo. Parsing is done without
 * nlohmann exceptions, so malformed text shows up as a value of the wrong kind and is raised as
 * EJSONException.
 */
#include "core/net/QORUtilsRest.h"

#include <QDateTime>
#include <cstdlib>

#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"

QList<THttpHeader> CabecalhosHttp;
int UltimoStatusHttp = 0;

namespace {

// The break goes before each chunk except the first, so the text never ends in CRLF. For example,
// 60 bytes encode to 80 characters, giving a line of 76, a CRLF and a line of 4; empty input gives
// an empty text.
QString Base64ComQuebras(const QByteArray& bytes) {
    const QByteArray codificado = bytes.toBase64();
    QByteArray linhas;
    for (qsizetype i = 0; i < codificado.size(); i += 76) {
        if (i > 0)
            linhas += "\r\n";
        linhas += codificado.mid(i, 76);
    }
    return QString::fromLatin1(linhas);
}

// Empties the pending headers when the request is over, also when it failed, so that no bearer
// token waits for an unrelated request.
class TLimpaCabecalhos {
public:
    ~TLimpaCabecalhos() { CabecalhosHttp.clear(); }
};

bool VerboConhecido(const QString& verbo) {
    return verbo == QLatin1String("GET") || verbo == QLatin1String("POST") || verbo == QLatin1String("PUT") ||
           verbo == QLatin1String("DELETE");
}

// A missing member and one that is not a string both give a null QString, so optional members need
// no check by the caller.
QString TextoDe(const QString& chave, const nlohmann::json& json) {
    const auto item = json.find(chave.toStdString());
    return item != json.end() && item->is_string() ? QString::fromStdString(item->get<std::string>())
                                                   : QString();
}

}  // namespace

TRetornoAutenticacaoVornDMS TRetornoAutenticacaoVornDMS::FromJson(const QString& texto) {
    // With exceptions switched off, a syntax error yields a discarded value, which is not an
    // object and so ends in the same EJSONException as a reply of the wrong shape.
    const nlohmann::json json = nlohmann::json::parse(texto.toStdString(), nullptr, false);
    if (!json.is_object())
        throw EJSONException(QStringLiteral("Invalid authentication reply"));
    TRetornoAutenticacaoVornDMS retorno;
    retorno.access_token = TextoDe(QStringLiteral("access_token"), json);
    retorno.token_type = TextoDe(QStringLiteral("token_type"), json);
    const auto expira = json.find("expires_in");
    // Only a JSON integer is taken: 3600 is stored, while "3600" in quotes leaves the default 0.
    if (expira != json.end() && expira->is_number_integer())
        retorno.expires_in = expira->get<int>();
    return retorno;
}

// The flag of the base signature has no effect here, as this type holds no dataset. The ordered
// type keeps the members in the sequence they are assigned.
nlohmann::ordered_json TRetornoAutenticacaoVornDMS::ToJson(bool) const {
    nlohmann::ordered_json json;
    json["access_token"] = access_token.toStdString();
    json["expires_in"] = expires_in;
    json["token_type"] = token_type.toStdString();
    return json;
}

QString ExecutaRequisicao(const QString& URL, const QString& Verbo, const QString& Corpo, bool UTF8,
                          const QString& ContentType, QIODevice* Resposta) {
    // Declared before the verb test so that even a refused verb empties the pending headers.
    TLimpaCabecalhos limpa;
    if (!VerboConhecido(Verbo))
        return {};
    THttpRequest requisicao;
    requisicao.Method = Verbo;
    requisicao.Url = URL;
    requisicao.Headers = CabecalhosHttp;
    requisicao.ContentType = ContentType;
    requisicao.Accept = QStringLiteral("application/json");
    // A GET never carries Corpo. For the other verbs UTF8 chooses the byte encoding; with Latin-1,
    // characters outside that set are lost.
    if (Verbo != QLatin1String("GET"))
        requisicao.Body = UTF8 ? Corpo.toUtf8() : Corpo.toLatin1();

    THttpResponse resposta;
    // Both handlers only record the status and rethrow, so the caller still has to deal with the
    // failure.
    try {
        resposta = THttpClient().Execute(requisicao);
    } catch (const EHTTPProtocolError& erro) {
        UltimoStatusHttp = erro.ErrorCode;
        throw;
    } catch (const ENetError&) {
        UltimoStatusHttp = -1;
        throw;
    }
    // A client that reports no positive status but did not throw counts as a success: 204 stays
    // 204, 0 becomes 200.
    UltimoStatusHttp = resposta.Status > 0 ? resposta.Status : 200;

    // PUT and DELETE ignore Resposta: a PUT reply still comes back as text, and a DELETE reply is
    // dropped.
    const bool paraFluxo = Resposta && (Verbo == QLatin1String("GET") || Verbo == QLatin1String("POST"));
    if (paraFluxo) {
        // The stream receives the raw bytes, which suits binary downloads; only the text return
        // below decodes UTF-8.
        Resposta->write(resposta.Body);
        return {};
    }
    if (Verbo == QLatin1String("DELETE"))
        return {};
    return QString::fromUtf8(resposta.Body);
}

// Unlike ExecutaRequisicao, this leaves UltimoStatusHttp as it was, so that variable says nothing
// about a form post.
QString EnviaFormulario(const QString& URL, const TMultipartForm& Formulario) {
    TLimpaCabecalhos limpa;
    THttpRequest requisicao;
    requisicao.Method = QStringLiteral("POST");
    requisicao.Url = URL;
    requisicao.Headers = CabecalhosHttp;
    // The request holds the address of the caller's form, not a copy, so the form must live until
    // Execute returns.
    requisicao.Form = &Formulario;
    return QString::fromUtf8(THttpClient().Execute(requisicao).Body);
}

QString RetornaTokenAutenticacao(const QString& URLBase, const QString& Login, const QString& Senha) {
    TMultipartForm formulario;
    formulario.AddFormField(QStringLiteral("username"), Login);
    formulario.AddFormField(QStringLiteral("password"), Senha, QStringLiteral("utf-8"),
                            QStringLiteral("application/json"), QStringLiteral("8bit"));
    formulario.AddFormField(QStringLiteral("grant_type"), QStringLiteral("client_credentials"));
    // FromJson accepts a reply without the token members, leaving them empty; only a reply that is
    // not a JSON object raises an exception here.
    const auto retorno = TRetornoAutenticacaoVornDMS::FromJson(
        EnviaFormulario(URLBase + QStringLiteral("/token"), formulario));
    return retorno.token_type + QLatin1Char(' ') + retorno.access_token;
}

QString ExecutaRequisicaoAutenticada(const QString& URLBase, const QString& Rota, const QString& Verbo,
                                     const QString& Corpo, const QString& Login, const QString& Senha,
                                     int CodUsuario, QIODevice* Resposta) {
    // Covers the stretch after the headers are filled and before ExecutaRequisicao sets up its own
    // clean-up.
    TLimpaCabecalhos limpa;
    CabecalhosHttp.clear();  // the token request carries no custom header
    // Each call logs in again, as no token is kept between calls. This has to come before the
    // headers are filled, because EnviaFormulario empties the list when it returns.
    const QString token = RetornaTokenAutenticacao(URLBase, Login, Senha);
    CabecalhosHttp = {{QStringLiteral("Authorization"), token},
                      {QStringLiteral("CodUser"), QString::number(CodUsuario)}};
    return ExecutaRequisicao(URLBase + QLatin1Char('/') + Rota, Verbo, Corpo, true,
                             QStringLiteral("application/json"), Resposta);
}

QString CodificaBase64(const QString& Texto) {
    return Base64ComQuebras(Texto.toUtf8());
}

QByteArray DecodificaBase64(const QString& Texto) {
    QByteArray texto = Texto.toLatin1();
    // Line breaks are removed first because the strict decoding below rejects any character
    // outside the Base64 alphabet. This lets the output of CodificaBase64 be read back.
    texto.replace("\r", "").replace("\n", "");
    const auto resultado = QByteArray::fromBase64Encoding(texto, QByteArray::AbortOnBase64DecodingErrors);
    if (!resultado)
        throw EConvertError(QStringLiteral("Invalid Base64 text"));
    return *resultado;
}

namespace {

// Integers are tested before numbers in general, since is_number is true for both: 5 gives
// ftLargeint and 5.0 gives ftFloat. Objects and arrays become memo columns that hold their JSON
// text.
TFieldType TipoDoValor(const nlohmann::json& valor) {
    if (valor.is_boolean())
        return ftBoolean;
    if (valor.is_number_integer())
        return ftLargeint;
    if (valor.is_number())
        return ftFloat;
    if (valor.is_object() || valor.is_array())
        return ftWideMemo;
    return ftWideString;
}

// Columns in the order their members first appear; a member that is null everywhere is text.
void DefinicoesDasLinhas(const nlohmann::json& linhas, TFieldDefs& definicoes) {
    for (const auto& linha : linhas) {
        if (!linha.is_object())
            continue;
        for (const auto& [nome, valor] : linha.items()) {
            const QString campo = QString::fromStdString(nome);
            // A column first seen as null starts as text and takes its type from a later row: in
            // [{"a":null},{"a":5}] the column "a" is added as ftWideString and then changed to
            // ftLargeint.
            const int indice = definicoes.IndexOf(campo);
            if (indice < 0)
                definicoes.Add(campo, valor.is_null() ? ftWideString : TipoDoValor(valor));
            else if (definicoes[indice].DataType == ftWideString && !valor.is_null() && !valor.is_string())
                definicoes[indice].DataType = TipoDoValor(valor);
        }
    }
}

// Follows the same order of tests as TipoDoValor so that a value fits the column type derived from
// it. Null becomes an invalid QVariant, and a nested object or array is stored as its compact JSON
// text.
QVariant ValorDoJson(const nlohmann::json& valor) {
    if (valor.is_null())
        return {};
    if (valor.is_boolean())
        return valor.get<bool>();
    if (valor.is_number_integer())
        return QVariant::fromValue(valor.get<qint64>());
    if (valor.is_number())
        return valor.get<double>();
    if (valor.is_string())
        return QString::fromStdString(valor.get<std::string>());
    return QString::fromStdString(valor.dump());
}

nlohmann::json ArrayDoTexto(const QString& Json) {
    const nlohmann::json linhas = nlohmann::json::parse(Json.toStdString(), nullptr, false);
    if (!linhas.is_array())
        throw EJSONException(QStringLiteral("JSON array expected"));
    return linhas;
}


// Used for memo and wide text fields that are not null but empty: they are written as one blank,
// which keeps them distinct from null. Plain ftString fields do not pass through here and stay "".
std::string TextoOuBranco(const QString& texto) {
    return texto.isEmpty() ? std::string(" ") : texto.toStdString();
}

// One field as a JSON value; false for the kinds that are left out.
bool ValorDoCampo(const TField& campo, nlohmann::ordered_json& valor) {
    const TFieldType tipo = campo.DataType();
    // Runs before the null test, so booleans, times and unknown types are left out of the object
    // even when they are null.
    switch (tipo) {
        case ftBoolean:
        case ftTime:
        case ftUnknown:
            return false;
        default:
            break;
    }
    if (campo.IsNull()) {
        valor = nullptr;
        return true;
    }
    switch (tipo) {
        case ftString:
        case ftFixedChar:
            valor = campo.AsString().toStdString();
            break;
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
            valor = campo.AsLargeInt();
            break;
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
            valor = campo.AsFloat();
            break;
        case ftDate:
            valor = DateTimeToQDate(campo.AsDateTime()).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
            break;
        // The two date-time kinds differ in the output: half past two in the afternoon at three
        // hours behind UTC ends in "T14:30:00.000-03:00" here, but in " 14:30:00" for ftTimeStamp,
        // which has neither milliseconds nor offset.
        case ftDateTime:
            valor = DataHoraIso(campo.AsDateTime()).toStdString();
            break;
        case ftTimeStamp:
            valor = DateTimeToQDateTime(campo.AsDateTime())
                        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                        .toStdString();
            break;
        case ftMemo:
        case ftWideString:
        case ftWideMemo:
            valor = TextoOuBranco(campo.AsString());
            break;
        case ftBlob:
            // The text holds the CRLF breaks of Base64ComQuebras, which JSON output escapes inside
            // the string.
            valor = Base64ComQuebras(campo.AsBytes()).toStdString();
            break;
        default:
            return false;
    }
    return true;
}

// Uses the ordered type so that members follow the field order of the dataset. Names are put in
// lower case, so two fields that differ only in case would share one member and the later value
// would win.
nlohmann::ordered_json LinhaJson(const TDataSet& DataSet) {
    nlohmann::ordered_json linha = nlohmann::ordered_json::object();
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        const TField& campo = DataSet.Fields(i);
        nlohmann::ordered_json valor;
        if (ValorDoCampo(campo, valor))
            linha[campo.FieldName().toLower().toStdString()] = valor;
    }
    return linha;
}

// Enables the controls again however the conversion ends.
class TControlesDesligados {
public:
    explicit TControlesDesligados(TDataSet& dataSet) : dataSet_(dataSet) { dataSet_.DisableControls(); }
    ~TControlesDesligados() { dataSet_.EnableControls(); }

private:
    TDataSet& dataSet_;
};

}  // namespace

QString DataHoraIso(TDateTime valor) {
    const QDateTime local = DateTimeToQDateTime(valor);
    // Seconds east of UTC as valid for this very moment, so daylight saving time counts where it
    // applied then.
    const int deslocamento = local.offsetFromUtc();
    QString texto = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (deslocamento == 0)
        return texto + QLatin1Char('Z');
    // The sign is removed before dividing so that it is written once, in front. For example,
    // -12600 seconds give 210 minutes, then 3 hours and 30 minutes, written "-03:30"; 19800
    // seconds give "+05:30".
    const int minutos = std::abs(deslocamento) / 60;
    return texto + (deslocamento < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutos / 60, 2, 10, QLatin1Char('0'))
               .arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

// Adds to what the dataset already holds; nothing is deleted first. On a set that is already open,
// Definicoes is ignored and the existing fields decide which members are taken.
void JsonParaDataSet(TClientDataSet& DataSet, const QString& Json, const TFieldDefs* Definicoes) {
    if (Json.isEmpty())
        return;
    // Parsed before the dataset is touched, so malformed text raises its exception with the set
    // unchanged.
    const nlohmann::json linhas = ArrayDoTexto(Json);
    if (!DataSet.Active()) {
        // Definitions passed in win over those already in the dataset, and the rows are examined
        // only when there are neither.
        if (Definicoes)
            DataSet.FieldDefs = *Definicoes;
        else if (DataSet.FieldDefs.Count() == 0)
            DefinicoesDasLinhas(linhas, DataSet.FieldDefs);
        DataSet.CreateDataSet();
    }
    for (const auto& linha : linhas) {
        if (!linha.is_object())
            continue;
        DataSet.Append();
        // Members without a matching field are skipped, and fields without a member keep what
        // Append gave them.
        for (const auto& [nome, valor] : linha.items())
            if (TField* campo = DataSet.FindField(QString::fromStdString(nome)))
                campo->SetValue(ValorDoJson(valor));
        DataSet.Post();
    }
}

TRegistroGravacao LeJsonGravaBanco(const QString& Json) {
    const nlohmann::json registro = nlohmann::json::parse(Json.toLatin1().toStdString(), nullptr, false);
    if (!registro.is_object())
        throw EJSONException(QStringLiteral("JSON object expected"));
    TRegistroGravacao resultado;
    resultado.Tabela = TextoDe(QStringLiteral("tabela"), registro);
    resultado.Where = TextoDe(QStringLiteral("where"), registro);
    resultado.Acao = TextoDe(QStringLiteral("acao"), registro);
    // Created in every case, so callers get a non-null pointer; without a "dataset" member the set
    // stays closed.
    resultado.DataSet = std::make_unique<TClientDataSet>();
    const auto linhas = registro.find("dataset");
    if (linhas != registro.end())
        JsonParaDataSet(*resultado.DataSet, QString::fromStdString(linhas->dump()));
    return resultado;
}

QString DataSetParaJson(TDataSet& DataSet, const QString& Membro, bool SomenteLinhaAtual) {
    // Read before First moves the cursor, to return to the same record after the loop.
    const int posicao = DataSet.RecNo();
    TControlesDesligados controles(DataSet);
    auto linhas = nlohmann::ordered_json::array();
    if (SomenteLinhaAtual) {
        linhas.push_back(LinhaJson(DataSet));
    } else {
        DataSet.First();
        // The test comes last so that an empty dataset still passes once through LinhaJson.
        do {
            linhas.push_back(LinhaJson(DataSet));
            DataSet.Next();
        } while (!DataSet.Eof());
        // Done while the controls are still disabled, so they come back already on the original
        // record. A position of 0 or less names no record to return to.
        if (posicao > 0)
            DataSet.SetRecNo(posicao);
    }
    if (Membro.isEmpty())
        return QString::fromStdString(linhas.dump());
    nlohmann::ordered_json objeto;
    objeto[Membro.toStdString()] = linhas;
    return QString::fromStdString(objeto.dump());
}
