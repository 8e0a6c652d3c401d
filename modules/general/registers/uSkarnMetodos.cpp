/*
 * Talks to the manifest service and keeps the EIS mapping of the branches. The request calls
 * choose route, verb, body and the text to log, then hand over to one private method, which resets
 * the object's reply and error, sends, and turns a failed request into a filled Error and a file
 * on disk. The mapping functions work through the general module's single cdsRevendaEIS, reopened
 * with a new query for each lookup, so a row must be posted before the next lookup begins.
 */
#include "modules/general/registers/uSkarnMetodos.h"

#include <QDateTime>
#include <QDir>
#include <QString>
#include <QUrl>
#include <QUuid>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/reports/uArquivoAnsi.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Field.h"
#include "platform/net/NetErrors.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

// The dataset is closed first because the new command takes effect at the next Open; the rows of
// the earlier lookup are gone after this call.
void AbreRevendaEIS(const QString& sql) {
    TClientDataSet& cds = *dmGeral->cdsRevendaEIS;
    cds.Close();
    cds.CommandText = sql;
    cds.Open();
}

// The mapping is part of the branch's save: a refused row fails the whole save.
void Grava(TClientDataSet& cds) {
    // A change still pending after Post counts as refused. It is cancelled before raising, so that
    // the shared dataset does not carry the refused row into the next lookup.
    cds.Post();
    if (cds.ChangeCount() > 0) {
        cds.CancelUpdates();
        throw EDatabaseError(QStringLiteral("EIS_REVENDA"));
    }
}

void Inteiro(TClientDataSet& cds, const char* campo, int valor) {
    cds.FieldByName(QString::fromLatin1(campo)).SetAsInteger(valor);
}

// This route ends at "cnpj=", so the encoded value must be appended directly; the other two take
// their data in the body.
const QString kRotaAtivar = QStringLiteral("/api/FatSkarn/AtivarSkarn?cnpj=");
const QString kRotaManifestacao = QStringLiteral("/api/FatSkarn/EnviarManifestacaoSkarn");
const QString kRotaCertificado = QStringLiteral("/api/FatSkarn/AtualizarCertificadoSkarn");

QString MensagemDe(const std::exception& e) {
    const auto* erro = dynamic_cast<const Exception*>(&e);
    return erro ? erro->Message() : QString::fromUtf8(e.what());
}

}  // namespace

// ---- the manifest service ----

QString TSkarnMetodos::VerificaHabilitacaoSkarn(const QString& PJSONEnvio) {
    // The CNPJ travels inside the query string: encoded, it cannot add parameters of its own.
    const QString rota = kRotaAtivar + QString::fromLatin1(QUrl::toPercentEncoding(PJSONEnvio));
    // The route is also the text to log, so the error file of a failed query shows the CNPJ in its
    // encoded form.
    return ExecutaRequisicao(rota, QStringLiteral("GET"), PJSONEnvio, rota);
}

QString TSkarnMetodos::VerificaHabilitacaoSkarn(const TRegistroClienteModel& PRegistroClienteModel) {
    return VerificaHabilitacaoSkarn(PRegistroClienteModel.cnpj);
}

QString TSkarnMetodos::ManifestacaoSkarn(const QString& PJSONEnvio, const QString&) {
    return ExecutaRequisicao(kRotaManifestacao, QStringLiteral("POST"), PJSONEnvio, PJSONEnvio);
}

// The body carries the certificate: an error file records only where it was sent.
QString TSkarnMetodos::AtualizaCertificado(const QString& PJSONEnvio, const QString&) {
    return ExecutaRequisicao(kRotaCertificado, QStringLiteral("POST"), PJSONEnvio, kRotaCertificado);
}

// A branch without a row, a null and a value other than "S" all give "N"; Next must come first,
// since it moves to the row that Value reads.
QString TSkarnMetodos::SkarnAtivo(int Empresa, int Revenda) {
    auto linha = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("SELECT ATIVO_SKARN FROM GER_REVENDA  WHERE EMPRESA = ") + QString::number(Empresa) +
        QStringLiteral("   AND REVENDA = ") + QString::number(Revenda));
    return linha->Next() && linha->Value(0).toString() == QLatin1String("S") ? QStringLiteral("S")
                                                                            : QStringLiteral("N");
}

nlohmann::ordered_json TSkarnMetodos::ToJson() const {
    return {{"FResponse", FResponse.toStdString()}, {"Error", Error->ToJson()}};
}

QString TSkarnMetodos::ExecutaRequisicao(const QString& rota, const QString& metodo, const QString& corpo,
                                         const QString& envio) {
    // Both results of the previous call are dropped before anything can fail, so an old reply is
    // not taken for the new one.
    FResponse.clear();
    Error = std::make_unique<TSkarnError>();
    try {
        // Raised inside the try, a wrong verb ends like a failed request: in Error and in an error
        // file.
        if (metodo != QLatin1String("GET") && metodo != QLatin1String("POST")) {
            throw Exception(QStringLiteral("Invalid Method"));
        }
        FResponse = dmGeral->RequisicaoJSON(Aplicacao->APIVornDMS() + rota, metodo, corpo, true, true);
    } catch (const EHTTPProtocolError& e) {
        // The HTTP status becomes the code, so a 404 gives "404". The server's own text is
        // preferred for the message, and the exception's is used when there is none.
        Error->error->code = QString::number(e.ErrorCode);
        Error->error->_message =
            e.ErrorMessage.isEmpty() ? e.Message() : TdmGeral::TrataRetornoVornDMS(e.ErrorMessage);
        GravaErroSkarn(envio, Error->error->_message);
    } catch (const std::exception& e) {
        // No HTTP status exists here, so the code stays empty; that tells these failures from
        // answers the server refused.
        Error->error->_message = MensagemDe(e);
        GravaErroSkarn(envio, Error->error->_message);
    }
    return FResponse;
}

void TSkarnMetodos::GravaErroSkarn(const QString& envio, const QString& erro) {
    // The time goes down to the second only; the GUID in the name keeps two errors of the same
    // second in separate files.
    const QString momento = QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyHHmmss"));
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString pasta = QDir::current().filePath(QStringLiteral("SkarnErrors"));
    const QString caminho =
        pasta + QStringLiteral("/Skarn-") + guid + QLatin1Char('-') + momento + QStringLiteral(".txt");
    const QString falha = QDir().mkpath(pasta) ? GravaLinhasAnsi(caminho, {QStringLiteral("Envio: ") + envio,
                                                                             QStringLiteral("Erro: ") + erro})
                                               : QStringLiteral("Não foi possível criar a pasta ") + pasta;
    // Raised while ExecutaRequisicao is handling the first failure, this leaves the public call as
    // an exception instead of an empty reply. Error has been filled by then.
    if (!falha.isEmpty()) {
        throw Exception(falha);
    }
}

// ---- the EIS branch codes ----

void AtualizaRevendaEIS(int Empresa, int Revenda, int EmpresaEIS, int RevendaEIS) {
    // This lookup goes by the suite's branch, to find the EIS row it holds now; the one in
    // IncluiRevendaEIS goes by the EIS codes.
    AbreRevendaEIS(
        QStringLiteral(" select *                   from EIS_REVENDA        where EMPRESA_QUELTA = ") +
        QString::number(Empresa) + QStringLiteral("    and REVENDA_QUELTA = ") + QString::number(Revenda));
    TClientDataSet& cds = *dmGeral->cdsRevendaEIS;
    if (!cds.IsEmpty()) {
        // The row is kept and only its branch is zeroed. Moving branch 1/2 from EIS 10/1 to 10/3
        // leaves 10/1 with 0/0, then gives 10/3 the values 1/2.
        cds.Edit();
        Inteiro(cds, "EMPRESA_QUELTA", 0);
        Inteiro(cds, "REVENDA_QUELTA", 0);
        Grava(cds);
    }
    IncluiRevendaEIS(Empresa, Revenda, EmpresaEIS, RevendaEIS);
}

void IncluiRevendaEIS(int Empresa, int Revenda, int EmpresaEIS, int RevendaEIS) {
    // With no target code the work ends here, so an update with zeros only releases the old
    // mapping.
    if (EmpresaEIS <= 0 || RevendaEIS <= 0) {
        return;
    }
    AbreRevendaEIS(QStringLiteral(" select *              from EIS_REVENDA   where EMPRESA =   ") +
                   QString::number(EmpresaEIS) + QStringLiteral("    and REVENDA =   ") +
                   QString::number(RevendaEIS));
    TClientDataSet& cds = *dmGeral->cdsRevendaEIS;
    // An EIS row that exists is taken over, whichever branch it was mapped to before.
    if (!cds.IsEmpty()) {
        cds.Edit();
    } else {
        // The company row is put in place before the branch row that names it. A second branch of
        // the same company finds it there and skips the insert.
        const bool existe =
            dmConexao->SQLConnection
                ->OpenCursor(QStringLiteral("select EMPRESA from EIS_EMPRESA where EMPRESA = ") +
                             QString::number(EmpresaEIS))
                ->Next();
        if (!existe && !dmConexao->ExecutaDML(QStringLiteral(" insert into EIS_EMPRESA (EMPRESA) values (") +
                                              QString::number(EmpresaEIS) + QStringLiteral(") "))) {
            throw EDatabaseError(dmConexao->GetMensagemErro());
        }
        cds.Insert();
    }
    Inteiro(cds, "EMPRESA", EmpresaEIS);
    Inteiro(cds, "REVENDA", RevendaEIS);
    Inteiro(cds, "EMPRESA_QUELTA", Empresa);
    Inteiro(cds, "REVENDA_QUELTA", Revenda);
    Grava(cds);
}
