/*
 * Sends payroll movements to the Humanus service as JSON, or asks for their removal, and gathers
 * what went wrong as lines of text. An import turns each dataset row into one object, remembers
 * which CPF stands at which position, and posts everything in one request. Both operations go
 * through Envia, which throws on a failed HTTP status and otherwise has the reply interpreted. The
 * error list is shared state: each operation clears it first, the interpretation fills it, and
 * success means it stayed empty.
 */
#include "modules/general/reports/uHumanusAPI.h"

#include <QRegularExpression>
#include <cmath>

#include "core/net/QORUtilsRest.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/text/Exceptions.h"

namespace {

const QString kRotaImportar = QStringLiteral("Humanus/ImportarMovimento");
const QString kRotaExcluir = QStringLiteral("Humanus/ExcluirMovimento");

// The members of a movement row and the fields that fill them, in member order.
constexpr std::pair<const char*, const char*> kMembros[] = {
    {"codigoFolha", "COD_PGTO"},          {"competencia", "COMPETENCIA"},     {"rubrica", "VERBA"},
    {"dataLancamento", "DT_LANCAMENTO"},  {"lotacao", "COD_LOTACAO"},         {"centroCusto", "COD_CENTRO_CUSTO"},
    {"referencia", "CP_REFERENCIA"},      {"valor", "VALOR_COMISSAO"},
};

// A number taken through a four-decimal amount; whole numbers stay whole.
nlohmann::ordered_json Numero(double valor) {
    // 12.34567 becomes 12.3457. A whole 150.0 goes out as the integer 150, since the JSON library
    // would write the double as 150.0.
    const double fixo = std::round(valor * 10000.0) / 10000.0;
    // The limit stays just below 2^53, up to which a double holds every whole number exactly, so
    // the cast neither overflows nor changes the value.
    if (std::floor(fixo) == fixo && std::fabs(fixo) < 9.0e15) {
        return static_cast<qint64>(fixo);
    }
    return fixo;
}

std::string Utf8(const QString& texto) {
    return texto.toStdString();
}

// The first column of a user-code look-up, the code bound; empty when it fails or finds nothing.
QString ConsultaCpf(const QString& sql, const QString& usuario) {
    // A failing query is treated like one that finds nothing, so the caller can try the next table
    // and one row's look-up does not stop the import.
    try {
        TSQLDataSet consulta;
        consulta.SetSQLConnection(dmConexao->SQLConnection);
        consulta.SetCommandText(sql);
        consulta.Params.ParamByName(QStringLiteral("USUARIO")).SetAsString(usuario);
        consulta.Open();
        const QString cpf = consulta.IsEmpty() ? QString() : consulta.Fields(0).AsString();
        consulta.Close();
        return cpf;
    } catch (const std::exception&) {
        return QString();
    }
}

// The row's CPF: its own CPF field when that holds more than zeros and blanks, else the seller's
// or the user's, looked up by the row's user code.
QString CpfDaLinha(TDataSet& registro) {
    if (const TField* cpf = registro.FindField(QStringLiteral("CPF"))) {
        // One character other than zero or blank is enough: "000 000" goes on to the look-ups,
        // "00012" is used as it stands.
        static const QRegularExpression algarismos(QStringLiteral("[^0 ]+"));
        if (algarismos.match(cpf->AsString()).hasMatch()) {
            return cpf->AsString();
        }
    }
    const TField* usuario = registro.FindField(QStringLiteral("USUARIO"));
    if (!usuario || usuario->AsString().trimmed().isEmpty()) {
        return QString();
    }
    const QString codigo = usuario->AsString();
    QString cpf = ConsultaCpf(QStringLiteral("SELECT CPF FROM FAT_VENDEDOR WHERE USUARIO = :USUARIO"), codigo);
    // The user table is asked only when the seller gives nothing. A user found with a null CPF
    // yields 0 through the COALESCE, not empty text.
    if (cpf.trimmed().isEmpty()) {
        cpf = ConsultaCpf(QStringLiteral("SELECT COALESCE(CPF, 0) CPF FROM GER_USUARIO WHERE USUARIO = :USUARIO"), codigo);
    }
    return cpf;
}

QString Mensagem(const std::exception& erro) {
    // The application's own exceptions carry their text as a QString; others offer only bytes,
    // read here as UTF-8.
    if (const auto* propria = dynamic_cast<const Exception*>(&erro)) {
        return propria->Message();
    }
    return QString::fromUtf8(erro.what());
}

// This is the JSON form, so a string keeps its quotation marks and a missing value reads null.
QString TextoJson(const nlohmann::ordered_json& valor) {
    return QString::fromStdString(valor.dump());
}

}  // namespace

// Stores the value to send when a field is absent or null. Anything that converts to a number is
// sent as one, so the text "0012" becomes 12; dates are tested first and become date text without
// a time.
IHumanusAPIPtr THumanusAPI::AddValorDefault(const QString& nome, const QVariant& valor) {
    nlohmann::ordered_json json;
    const int tipo = valor.metaType().id();
    bool numero = false;
    const double comoNumero = valor.toDouble(&numero);
    if (tipo == QMetaType::QDate || tipo == QMetaType::QDateTime) {
        const QDate data = tipo == QMetaType::QDate ? valor.toDate() : valor.toDateTime().date();
        json = Utf8(DateToStr(EncodeDate(data.year(), data.month(), data.day())));
    } else if (numero) {
        json = Numero(comoNumero);
    } else {
        json = Utf8(valor.toString());
    }
    // Entries are searched from the front, so if a name is added twice the first value is used.
    jsValorDefault.emplace_back(nome, std::move(json));
    // Allows chained calls, and requires the object to be held by a shared pointer already;
    // otherwise this throws.
    return shared_from_this();
}

// Order of choice: the field's value, then the default stored under exactly the same name, then
// JSON null. An empty text that is not null counts as a value and gets no default.
nlohmann::ordered_json THumanusAPI::ValorDoCampo(TDataSet& registro, const QString& nome) const {
    const TField* campo = registro.FindField(nome);
    if (!campo || campo->IsNull()) {
        for (const auto& [chave, valor] : jsValorDefault) {
            if (chave == nome) {
                return valor;
            }
        }
        return nullptr;
    }
    const TFieldType tipo = campo->DataType();
    if (tipo == ftDate) {
        return Utf8(DateToStr(campo->AsDateTime()));
    }
    if (tipo == ftDateTime || tipo == ftTimeStamp) {
        return Utf8(DateTimeToStr(campo->AsDateTime()));
    }
    if (IsIntegerType(tipo)) {
        return campo->AsLargeInt();
    }
    if (IsFloatType(tipo)) {
        return Numero(campo->AsFloat());
    }
    return Utf8(campo->AsString());
}

// True means the rows were sent and the reply raised no error. The dataset is read from its first
// row and left at its end.
bool THumanusAPI::ImportarMovimento(const QString& identificacaoProcesso, TDataSet* registroMov) {
    nmArq.clear();
    lstErros.clear();
    dicCpChave.clear();
    try {
        if (!registroMov) {
            throw Exception(QStringLiteral("Registros não informados."));
        }
        nmArq = identificacaoProcesso + QStringLiteral(".txt");
        nlohmann::ordered_json corpo;
        corpo["identificacaoProcesso"] = Utf8(identificacaoProcesso);
        corpo["itensMovimento"] = nlohmann::ordered_json::array();
        corpo["continuaProcesso"] = true;
        // Nothing is sent for an empty dataset. The result is false with an empty error list,
        // which sets this case apart from a failure.
        if (registroMov->IsEmpty()) {
            return false;
        }
        registroMov->First();
        for (int indice = 0; !registroMov->Eof(); ++indice) {
            const QString cpf = CpfDaLinha(*registroMov);
            nlohmann::ordered_json linha;
            for (const auto& [membro, campo] : kMembros) {
                linha[membro] = ValorDoCampo(*registroMov, QString::fromLatin1(campo));
            }
            linha["cpf"] = Utf8(cpf);
            corpo["itensMovimento"].push_back(std::move(linha));
            // The key is the row's position in the array, the same form the service uses to name a
            // row in its validation errors. The index must therefore advance with every row added,
            // or errors would land on another CPF.
            dicCpChave[QStringLiteral("itensMovimento[%1]").arg(indice)] = QStringLiteral("CPF: ") + cpf;
            registroMov->Next();
        }
        Envia(kRotaImportar, QStringLiteral("POST"), corpo);
        return lstErros.isEmpty();
    } catch (const std::exception& erro) {
        lstErros.append(Mensagem(erro));
        return false;
    }
}

bool THumanusAPI::ExcluirMovimento(const QString& identificacaoProcesso) {
    lstErros.clear();
    try {
        nlohmann::ordered_json corpo;
        corpo["identificacaoProcesso"] = Utf8(identificacaoProcesso);
        Envia(kRotaExcluir, QStringLiteral("DELETE"), corpo);
    } catch (const std::exception& erro) {
        lstErros.append(Mensagem(erro));
    }
    if (!lstErros.isEmpty()) {
        // The heading goes in front of the errors, so after a failure the list's first entry is
        // not itself an error.
        lstErros.prepend(QStringLiteral("Ocorreram erros na execução:\r"));
        return false;
    }
    return true;
}

// Throws for any status outside the 2xx range, and both callers turn that into an error line. Such
// a reply is kept whole and not taken apart row by row.
void THumanusAPI::Envia(const QString& rota, const QString& verbo, const nlohmann::ordered_json& corpo) {
    const QString caminho = rota + QLatin1Char('/') + QString::number(Aplicacao->Empresa) + QLatin1Char('/') +
                            QString::number(Aplicacao->Revenda);
    const QString resposta =
        ExecutaRequisicaoAutenticada(Aplicacao->APIVornDMS(), caminho, verbo, QString::fromStdString(corpo.dump()),
                                     Aplicacao->LoginUsuario, Aplicacao->sPbSenhaUsuario, Aplicacao->Usuario);
    const QString status = QString::number(UltimoStatusHttp);
    static const QRegularExpression sucesso(QStringLiteral("2\\d\\d"));
    if (!sucesso.match(status).hasMatch()) {
        // The service's own text is preferred; with a blank body, a status of 500 gives "Erro
        // 500".
        throw Exception(resposta.trimmed().isEmpty() ? QStringLiteral("Erro ") + status : resposta);
    }
    InterpretaResposta(resposta);
}

// A 2xx reply counts as success only when it lists the rows not imported (possibly none).
void THumanusAPI::InterpretaResposta(QString resposta) {
    // A 2xx status with no body adds no error and so counts as success.
    if (resposta.trimmed().isEmpty()) {
        return;
    }
    bool consumida = false;
    try {
        nlohmann::ordered_json json = nlohmann::ordered_json::parse(resposta.toStdString());
        // The reply may be JSON wrapped in a JSON string. It is unwrapped once, and the inner text
        // replaces the original so that later errors show it readable.
        if (json.is_string()) {
            resposta = QString::fromStdString(json.get<std::string>());
            json = nlohmann::ordered_json::parse(resposta.toStdString());
        }
        if (!json.is_object()) {
            throw Exception(resposta);
        }
        if (json.contains("naoImportados")) {
            const nlohmann::ordered_json& naoImportados = json.at("naoImportados");
            if (!naoImportados.is_array()) {
                throw Exception(resposta);
            }
            for (const nlohmann::ordered_json& item : naoImportados) {
                if (!item.is_object()) {
                    continue;
                }
                const nlohmann::ordered_json mensagem = item.value("menssagem", nlohmann::ordered_json());
                lstErros.append(QStringLiteral("CPF ") + TextoJson(item.value("cpf", nlohmann::ordered_json())) +
                                QStringLiteral(": ") +
                                (mensagem.is_string() ? QString::fromStdString(mensagem.get<std::string>())
                                                      : TextoJson(mensagem)));
            }
            // Marks the reply as understood even when the list is empty, which is how a full
            // import comes back; without it the check at the end would report the reply as an
            // error.
            consumida = true;
        } else if (json.contains("errors") && json.at("errors").is_object()) {
            ErrosPorLinha(json.at("errors"));
        } else if (json.contains("error")) {
            const nlohmann::ordered_json& erro = json.at("error");
            const QString texto = erro.is_string() ? QString::fromStdString(erro.get<std::string>()) : TextoJson(erro);
            // A blank error text falls back to its JSON form, so "" still leaves its two quotation
            // marks in the list and the operation does not pass as successful.
            if (!texto.trimmed().isEmpty()) {
                lstErros.append(texto);
            } else if (!TextoJson(erro).trimmed().isEmpty()) {
                lstErros.append(TextoJson(erro));
            }
        }
    } catch (const std::exception&) {
        // Parse failures and the exceptions thrown above both end here, with the whole reply as
        // the message; lines added before the failure stay.
        lstErros.append(resposta);
        return;
    }
    // A reply in an unknown form, such as {"ok":true}, is reported whole and not taken for
    // success.
    if (lstErros.isEmpty() && !consumida) {
        lstErros.append(resposta);
    }
}

// Validation errors named after the row ("itensMovimento[1].valor") join that row's line.
void THumanusAPI::ErrosPorLinha(const nlohmann::ordered_json& erros) {
    static const QRegularExpression prefixo(QStringLiteral("^[^\\.]+"));
    for (const auto& [membro, valor] : erros.items()) {
        // Of several messages for one member only the last is kept, in JSON form with its
        // quotation marks.
        const QString detalhe = TextoJson(valor.is_array() && !valor.empty() ? valor.back() : valor);
        // Cuts at the first point: "itensMovimento[1].valor" gives "itensMovimento[1]", the key
        // stored during the import. A name that matches no row adds its message without a CPF.
        const QString chave = prefixo.match(QString::fromStdString(membro)).captured(0);
        const auto linha = dicCpChave.find(chave);
        if (linha == dicCpChave.end()) {
            lstErros.append(detalhe);
            continue;
        }
        bool achou = false;
        for (QString& erro : lstErros) {
            // Lines are matched by their CPF text, so errors of two rows with the same CPF gather
            // on one line, separated by commas.
            if (erro.contains(linha->second)) {
                erro += QStringLiteral(", ") + detalhe;
                achou = true;
            }
        }
        if (!achou) {
            lstErros.append(linha->second + QStringLiteral(": ") + detalhe);
        }
    }
}
