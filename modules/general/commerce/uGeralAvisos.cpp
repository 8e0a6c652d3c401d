/*
 * Polls the database for what awaits the session user and checks the NF-e folders of the session's
 * branch. The polling function works on flags owned by the caller and mostly just raises them, so
 * a flag left set from an earlier call stays set. The folder checks report success when the branch
 * does not issue NF-e, and look at the disk only otherwise.
 */
#include "modules/general/commerce/uGeralAvisos.h"

#include <QDir>

#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"

namespace {

TValoresSQL Usuario() {
    return TValoresSQL().Inteiro(QStringLiteral("USUARIO"), Aplicacao->Usuario);
}

bool Existe(const QString& sql) {
    return PrimeiraLinhaSQL(sql, Usuario().Params).size() > 0;
}

// USA_NFE and the asked folder of the session's branch.
QVariantList PastaNFe(const QString& coluna) {
    // The column name is written into the SQL text because a column cannot be a bound value; both
    // callers pass fixed literals.
    return PrimeiraLinhaSQL(
        QStringLiteral("select USA_NFE, %1 from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA")
            .arg(coluna),
        TValoresSQL().Sessao().Params);
}

bool PastaExiste(const QString& pasta) {
    // The empty test is needed because QDir takes an empty path as the current directory, which
    // would pass as existing.
    return !pasta.isEmpty() && QDir(pasta).exists();
}

}  // namespace

void IntervaloMsgTimer(bool& pAbreMensagem, bool& pAbreAutoriza, bool& pAbreSolicita) {
    if (Existe(
            QStringLiteral("select distinct SITUACAO from GER_MENSAGEM where USUARIO_DESTINO = :USUARIO and "
                           "SITUACAO = 'N'"))) {
        pAbreMensagem = true;
    }
    // An automatic run skips the query for approvals to decide, but the user's own answered
    // requests are still checked below.
    if (!Aplicacao->ProcessoLoginAutomatico.isEmpty()) {
        pAbreAutoriza = false;
    } else {
        const QVariantList aprovacao = PrimeiraLinhaSQL(
            QStringLiteral(
                "select USUARIO_APROV, APROVADO from GER_APROVACAO where USUARIO_APROV = :USUARIO and "
                "APROVADO is null and ITEM_PARTNET is null and ITEM_VODIDA is null union select "
                "OA.USUARIO_APROV, OA.APROVADO from OFI_APROVACAO OA, OFI_DEPARTAMENTO_USUARIO_APROV OAD "
                "where OAD.EMPRESA = OA.EMPRESA and OAD.REVENDA = OA.REVENDA and OAD.DEPARTAMENTO = "
                "OA.DEPARTAMENTO and OAD.USUARIO = :USUARIO and OA.APROVADO is null"),
            Usuario().Params);
        // Only the first row is examined. The department half of the union does not compare
        // USUARIO_APROV with the user, so that column can be blank, and then the flag keeps its
        // value.
        if (!aprovacao.isEmpty() && !aprovacao.at(0).toString().trimmed().isEmpty()) {
            pAbreAutoriza = true;
        }
    }
    if (Existe(QStringLiteral(
            "select APROVADO from GER_APROVACAO where USUARIO_SOLIC = :USUARIO and APROVADO in "
            "('B', 'C') and ITEM_PARTNET is null and ITEM_VODIDA is null and FUNCAO in (select "
            "FUNCAO from GER_FUNCAO where TRATAMENTO = 'A')"))) {
        pAbreSolicita = true;
    }
    // The user's setting is read only when an approval flag is up, including one that came in
    // already set. The message flag is not affected.
    if ((pAbreAutoriza || pAbreSolicita) &&
        PrimeiroValorSQL(
            QStringLiteral("select TIPO_TELA_AUTORIZACAO from GER_USUARIO where USUARIO = :USUARIO"),
            Usuario().Params)
                .toString() == QLatin1String("M")) {
        pAbreAutoriza = false;
        pAbreSolicita = false;
    }
}

bool AchouDirNFe(QString& pPasta) {
    pPasta.clear();
    const QVariantList revenda = PastaNFe(QStringLiteral("PASTA_NFE_EMITIDA"));
    if (revenda.isEmpty() || revenda.at(0).toString() != QLatin1String("S")) {
        return true;
    }
    const QString pasta = revenda.at(1).toString();
    if (PastaExiste(pasta)) {
        return true;
    }
    // pPasta is also empty here when no folder is configured, so the return value, not the text,
    // tells the failure.
    pPasta = pasta;
    return false;
}

bool AchouSchemaNfe() {
    const QVariantList revenda = PastaNFe(QStringLiteral("PATH_SCHEMA_NFE"));
    if (revenda.isEmpty() || revenda.at(0).toString() != QLatin1String("S")) {
        return true;
    }
    return PastaExiste(revenda.at(1).toString());
}
