/*
 * Posts a JSON document to a data lake as one field of a URL-encoded form and writes the exchange
 * to a daily log. BuscaParametrosDataLake reads a branch's settings and fills gaps with defaults,
 * EnvioDataLake copies them with the application's identity into a TEnvioDataLake, and
 * EnviaJsonDataLake builds the form, posts it and logs the outcome. Ambiente is H for a test
 * installation and P otherwise; H replaces the company name in the form and in the log. HTTP and
 * network errors of the post are logged, not passed to the caller.
 */
#include "core/net/uDataLakeEnvio.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/net/HttpClient.h"
#include "platform/text/FormatSettings.h"

namespace {

const QString kAgente = QStringLiteral("Mozilla/5.0 (Windows NT 6.1; Win64; x64; rv:25.0) Gecko/20100101 Firefox/25.0");

// A variable that is set but empty counts as unset, so it cannot be used to blank out a default.
QString Variavel(const char* nome, const QString& padrao) {
    const QString valor = qEnvironmentVariable(nome);
    return valor.isEmpty() ? padrao : valor;
}

TConfiguracaoDataLake ConfiguracaoInicial() {
    TConfiguracaoDataLake c;
    c.EnderecoRegistro = Variavel("QUELTA_DATALAKE_REGISTRO",
                                  QStringLiteral("https://datalake.quelta.example/datalake/restregistra.php"));
    c.EnderecoDryRun = Variavel("QUELTA_DATALAKE_DRYRUN",
                                QStringLiteral("https://api.datalake.quelta.example/v1/datalake-dry-run/ponds/"));
    c.RaizCnpjTeste = Variavel("QUELTA_DATALAKE_RAIZ_CNPJ_TESTE", QStringLiteral("11222333"));
    c.UsuarioPadrao = Variavel("QUELTA_DATALAKE_USUARIO", QStringLiteral("dlkquelta"));
    c.SenhaPadrao = Variavel("QUELTA_DATALAKE_SENHA", QStringLiteral("dlk#quelta"));
    return c;
}

// Dates of the form in the fixed separators, whatever the process's settings are meanwhile.
QString Formata(const QString& formato, TDateTime valor) {
    static const TFormatSettings fixo;
    return FormatDateTime(formato, valor, fixo);
}

std::mutex& TravaLog() {
    static std::mutex trava;
    return trava;
}

// Null and blank-only columns both become an empty string, which is what Padrao looks for when it
// fills in defaults.
QString Texto(const QVariant& valor) {
    return valor.isNull() ? QString() : valor.toString().trimmed();
}

// A name of the branch that marks a test installation, before its default is applied.
bool FantasiaDeTeste(const QString& fantasia) {
    // The markers are in capitals, so the name is raised first. They match anywhere in it: "Loja
    // Teste Sul" counts as a test installation.
    const QString maiuscula = fantasia.toUpper();
    for (const char* marca : {"TESTE", "VORN", "TREINAMENTO"}) {
        if (maiuscula.contains(QLatin1String(marca)))
            return true;
    }
    return false;
}

void Padrao(QString& campo, const QString& padrao) {
    if (campo.isEmpty())
        campo = padrao;
}

void AplicaPadroes(TParametrosDataLake& p) {
    const TConfiguracaoDataLake& c = ConfiguracaoDataLake();
    // The test for an empty root is needed because contains() is true for an empty string, which
    // would turn every installation into a test one.
    const bool cnpjDeTeste = !c.RaizCnpjTeste.isEmpty() && Aplicacao->CNPJ.contains(c.RaizCnpjTeste);
    // Must come before the defaults below: the decision rests on the branch's own name, not on the
    // application's name that Padrao may put in its place. Either sign alone is enough for H.
    p.Ambiente = cnpjDeTeste || FantasiaDeTeste(p.Fantasia) ? QStringLiteral("H") : QStringLiteral("P");
    Padrao(p.Link, c.EnderecoDryRun);
    Padrao(p.Dominio, QStringLiteral("quelta"));
    Padrao(p.Usuario, c.UsuarioPadrao);
    Padrao(p.Senha, c.SenhaPadrao);
    Padrao(p.CNPJ, Aplicacao->CNPJ);
    Padrao(p.Marca, Aplicacao->Marca());
    Padrao(p.Fantasia, Aplicacao->NomeFantasia);
}

}  // namespace

TParametrosDataLake BuscaParametrosDataLake(TSQLConnection& conexao, int empresa, int revenda) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    // The client and postcode tables are left-joined, so a branch without a delivery postcode
    // still gives a row, with a null municipality. That field has no default, and the form then
    // leaves out ibge.
    auto cursor = conexao.OpenCursor(
        QStringLiteral("select E.URL_API_DATALAKE, E.USR_DATALAKE, E.PWD_DATALAKE, E.DMN_DATALAKE, R.CNPJ, R.MARCA, "
                       "R.NOME_FANTASIA, CP.COD_MUNICIPIO from GER_REVENDA R inner join GER_EMPRESA E on E.EMPRESA = "
                       "R.EMPRESA left join FAT_CLIENTE C on C.CLIENTE = R.CLIENTE left join FAT_CEP CP on CP.CEP = "
                       "C.CEP_ENTREGA where R.EMPRESA = :EMPRESA and R.REVENDA = :REVENDA"),
        &params);
    TParametrosDataLake p;
    if (cursor->Next()) {
        // The indexes follow the order of the select list, so a column inserted there shifts those
        // after it.
        p.Link = Texto(cursor->Value(0));
        p.Usuario = Texto(cursor->Value(1));
        p.Senha = Texto(cursor->Value(2));
        p.Dominio = Texto(cursor->Value(3));
        p.CNPJ = Texto(cursor->Value(4));
        p.Marca = Texto(cursor->Value(5));
        p.Fantasia = Texto(cursor->Value(6));
        p.CodigoMunicipio = Texto(cursor->Value(7));
    }
    AplicaPadroes(p);
    return p;
}

TEnvioDataLake EnvioDataLake(const TParametrosDataLake& parametros, const QString& operacao, const QString& corpo) {
    TEnvioDataLake envio;
    envio.Operacao = operacao;
    envio.Corpo = corpo;
    envio.Empresa = parametros.Fantasia;
    envio.Cnpj = parametros.CNPJ;
    envio.Ambiente = parametros.Ambiente;
    envio.Municipio = parametros.CodigoMunicipio;
    envio.RazaoSocial = Aplicacao->RazaoSocial;
    envio.Login = Aplicacao->LoginUsuario;
    envio.Pasta = Aplicacao->PastaExecutavel;
    return envio;
}

QString TextoErroHttp(const EHTTPProtocolError& e) {
    // For these five codes ErrorMessage is returned even when empty; for others an empty one gives
    // way to the exception's own text. Without an ErrorMessage, a 404 yields an empty string and a
    // 500 yields Message().
    static const QList<int> kComCorpo = {400, 401, 403, 404, 422};
    if (!kComCorpo.contains(e.ErrorCode) && e.ErrorMessage.isEmpty())
        return e.Message();
    return e.ErrorMessage;
}

TConfiguracaoDataLake& ConfiguracaoDataLake() {
    // The environment is read once, on the first call. Later changes go through the returned
    // reference and affect the sends that follow.
    static TConfiguracaoDataLake configuracao = ConfiguracaoInicial();
    return configuracao;
}

QString FormularioDataLake(const TEnvioDataLake& envio, TDateTime agora) {
    const QString empresa = envio.Ambiente == QLatin1String("H") ? QStringLiteral("Demonstracao") : envio.Empresa;
    const TDateTime referencia = envio.DataReferenciaDoEnvio ? agora : envio.DataReferencia;
    // Both dates come from the caller's agora unless a reference date of its own is set, so they
    // cannot straddle midnight. In the pattern nn stands for minutes, since mm is the month, and
    // the quoted T is literal: seven past two in the afternoon gives T14:07:00.000.
    const std::vector<std::pair<QString, QString>> campos = {
        {QStringLiteral("operacao"), envio.Operacao},
        {QStringLiteral("company"), TrocaCaracteresEspeciaisPadrao(empresa)},
        {QStringLiteral("razao"), envio.RazaoSocial},
        {QStringLiteral("ibge"), envio.Municipio},
        {QStringLiteral("dlkauto"), envio.Composto.Registro},
        {QStringLiteral("placa"), envio.Composto.Placa},
        {QStringLiteral("chassi"), envio.Composto.Chassi},
        {QStringLiteral("origem"), envio.Composto.Origem},
        {QStringLiteral("versao"), QStringLiteral("5.17")},
        {QStringLiteral("CNPJ"), envio.Cnpj},
        {QStringLiteral("referenceDate"), Formata(QStringLiteral("yyyy-mm-dd"), referencia)},
        {QStringLiteral("dateTime"), Formata(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss.zzz"), agora)},
        {QStringLiteral("bodyJson"), envio.Corpo},
    };
    QStringList pares;
    for (const auto& [nome, valor] : campos) {
        // Empty fields are left out altogether rather than sent as a bare name. Name and value are
        // both encoded, so an ampersand in the JSON becomes %26 and cannot start a new field.
        if (!valor.isEmpty())
            pares << QString::fromLatin1(QUrl::toPercentEncoding(nome) + '=' + QUrl::toPercentEncoding(valor));
    }
    return pares.join(QLatin1Char('&'));
}

void EnviaJsonDataLake(const TEnvioDataLake& envio) {
    const auto log = [&](const QString& texto) { EscreveLogDataLake(envio.Pasta, envio.Login, texto); };
    // Its destructor writes the end lines on every way out, including an exception. The catch
    // inside is required, because an exception leaving a destructor ends the program.
    struct TFim {
        std::function<void(const QString&)> log;
        ~TFim() {
            try {
                log(QStringLiteral("===== Fim Envio Vorn DLK ====="));
                log(QString());
            } catch (const std::exception&) {
                // The end lines are best effort: the post's own outcome is already logged.
            }
        }
    } fim{log};

    const QString empresa = envio.Ambiente == QLatin1String("H") ? QStringLiteral("Demonstracao") : envio.Empresa;
    THttpRequest requisicao;
    requisicao.Method = QStringLiteral("POST");
    requisicao.Url = ConfiguracaoDataLake().EnderecoRegistro;
    requisicao.Service = QStringLiteral("Data lake");
    requisicao.ConnectTimeoutMs = 10000;
    requisicao.ReadTimeoutMs = ConfiguracaoDataLake().TempoLeituraMs;
    requisicao.ContentType = QStringLiteral("application/x-www-form-urlencoded");
    requisicao.Accept = QStringLiteral("application/json, text/plain; q=0.9, text/html;q=0.8,");
    requisicao.Headers = {{QStringLiteral("Accept-Charset"), QStringLiteral("UTF-8")},
                          {QStringLiteral("User-Agent"), kAgente},
                          {QStringLiteral("Content-Encoding"), QStringLiteral("raw")}};
    requisicao.Body = FormularioDataLake(envio, Now()).toUtf8();

    log(QString());
    log(QStringLiteral("===== Inicio Envio Vorn DLK ====="));
    log(QStringLiteral("Empresa: [") + empresa + QLatin1Char(']'));
    log(QStringLiteral("Operacao: [") + envio.Operacao + QLatin1Char(']'));
    log(QStringLiteral("Envio: ") + envio.Corpo);
    // The method returns nothing, so the log is the only place where the answer or the error can
    // be seen.
    try {
        const THttpResponse resposta = THttpClient().Execute(requisicao);
        log(QStringLiteral("Retorno: ") + QString::fromUtf8(resposta.Body));
    } catch (const EHTTPProtocolError& e) {
        log(QStringLiteral("Erro ao enviar Vorn DLK: [") + TextoErroHttp(e) + QLatin1Char(']'));
    } catch (const ENetError& e) {
        // No answer at all (no connection, a deadline passed): the log says so as well.
        log(QStringLiteral("Erro ao enviar Vorn DLK: [") + e.Message() + QLatin1Char(']'));
    }
}

void EscreveLogDataLake(const QString& pasta, const QString& login, const QString& texto) {
    const QDir dir(pasta);
    // The presence of this file in the folder switches logging on. It is checked at each call, so
    // logging can be turned on or off while the program runs.
    if (!QFile::exists(dir.filePath(QStringLiteral("VornDmsDlkNfe.cfg"))))
        return;
    // Taken once, so the time in the line and the day in the file name belong to the same instant.
    const TDateTime agora = Now();
    const QString linha =
        texto.isEmpty() ? QString()
                        : QLatin1Char('[') + login + QLatin1Char(' ') + Formata(QStringLiteral("hh:nn:ss"), agora) +
                              QStringLiteral("]-> ") + texto;
    // Declared before arquivo and therefore released after it: the file is flushed and closed
    // before another thread can open it, which keeps lines whole.
    const std::lock_guard<std::mutex> guarda(TravaLog());
    QFile arquivo(dir.filePath(QStringLiteral("VornDmsDlkNfe_") + Formata(QStringLiteral("yyyymmdd"), agora) +
                               QStringLiteral(".log")));
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        throw Exception(QStringLiteral("Não foi possível gravar o log do data lake: ") + arquivo.fileName());
    arquivo.write((linha + QLatin1Char('\n')).toUtf8());
}
