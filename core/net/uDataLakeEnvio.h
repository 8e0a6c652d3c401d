#pragma once
// The data-lake transport shared by the general-functions server module and its data-lake sibling
// library: the settings of the service, the form post of one record body and its log.

#include <QString>

#include "platform/datetime/DateTime.h"

class EHTTPProtocolError;
class TSQLConnection;

// Settings of the data-lake service. Each starts at its built-in value and may be replaced by an
// environment variable (named beside it) read once; the program may change them afterwards.
struct TConfiguracaoDataLake {
    QString EnderecoRegistro;  // QUELTA_DATALAKE_REGISTRO: the registration endpoint the forms go to
    QString EnderecoDryRun;    // QUELTA_DATALAKE_DRYRUN: the company's API when it names none
    QString RaizCnpjTeste;     // QUELTA_DATALAKE_RAIZ_CNPJ_TESTE: branches of this root are tests
    QString UsuarioPadrao;     // QUELTA_DATALAKE_USUARIO
    QString SenhaPadrao;       // QUELTA_DATALAKE_SENHA
    int TempoLeituraMs = 30000;  // a reply that sends nothing for this long ends the post
};

TConfiguracaoDataLake& ConfiguracaoDataLake();

// The four parts of a composite record text. Each part travels on its own, so a "|" inside the
// record does not shift the others.
struct TCompostoDataLake {
    QString Registro, Placa, Chassi, Origem;
};

// The data-lake settings of a company and branch, with the defaults of the empty ones.
struct TParametrosDataLake {
    QString CNPJ;            // the branch's, else the session's
    QString Fantasia;        // the branch's trade name, else the session's
    QString Marca;           // the branch's brand, else the session's
    QString CodigoMunicipio; // IBGE code of the branch customer's delivery postcode
    QString Dominio;         // sent in every body; "quelta" by default
    QString Ambiente;        // "H" for a test installation, else "P"
    QString Link, Usuario, Senha;  // the company's data-lake API and account
};

// Reads the settings afresh: a branch that is not found takes the defaults, never an earlier
// branch's values. The branch's customer and postcode only give the municipality. Query errors
// raise.
TParametrosDataLake BuscaParametrosDataLake(TSQLConnection& conexao, int empresa, int revenda);

// One post as it leaves: every value copied, so that the post needs nothing of its sender.
struct TEnvioDataLake {
    QString Operacao;
    QString Corpo;
    TCompostoDataLake Composto;  // of a single invoice only
    QString Empresa;   // the trade name
    QString Cnpj;
    QString Ambiente;  // "H" test, "P" production
    QString Municipio;
    QString RazaoSocial;
    QString Login;  // of the log lines
    QString Pasta;  // folder of the log switch and of the log
    bool DataReferenciaDoEnvio = true;  // else DataReferencia
    TDateTime DataReferencia = 0;
};

// A post of the body with the settings, and the session's legal name, login and program folder.
TEnvioDataLake EnvioDataLake(const TParametrosDataLake& parametros, const QString& operacao, const QString& corpo);

// The form fields of a post, in order, empty ones left out, URL-encoded.
QString FormularioDataLake(const TEnvioDataLake& envio, TDateTime agora);

// Posts the form to the registration endpoint and logs the exchange. HTTP error statuses are
// logged; other failures raise after the end lines are logged.
void EnviaJsonDataLake(const TEnvioDataLake& envio);

// One line of "VornDmsDlkNfe_<yyyymmdd>.log" in the folder, only while "VornDmsDlkNfe.cfg" exists
// there. Appends from several threads are written one at a time.
void EscreveLogDataLake(const QString& pasta, const QString& login, const QString& texto);

// The error text of an answer with an error status: its body, or, for a status other than 400,
// 401, 403, 404 and 422 that came without a body, its status line.
QString TextoErroHttp(const EHTTPProtocolError& e);
