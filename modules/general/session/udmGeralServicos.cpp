/*
 * Gathers independent session services: input checks, an image loader, look-ups and the
 * bookkeeping behind the password rules. Single values are read as text through ExecutaSQLString
 * on the shared dmConexao, while row reads and edits go through LeDataset, which raises when the
 * query fails. The password functions share two stores: GER_USUARIO_HISTORICO, read by
 * VerificaUltimasSenhas and filled by GravaHistoricoSenha, and the date and count fields of
 * GER_USUARIO, raised by GravaSenhaErrada and emptied by InicializaContagemSenha. A password
 * change needs the history check before the history insert, or the new password would match
 * itself.
 */
#include "modules/general/session/udmGeralServicos.h"

#include <QBuffer>
#include <QFile>
#include <memory>

#include "controls/edits/DatePicker.h"
#include "core/utils/QORUtils.h"
#include "core/utils/QORUtilsImagem.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/sql/QORUtilsSQLClausulas.h"
#include "core/context/uAplicacao.h"
#include "core/messages/uMensagemWeb.h"
#include "core/connection/udmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/TextUtils.h"

namespace {

// Widens to qint64 and gives plain digits without locale separators, so the result can be joined
// straight into SQL text.
QString Num(qint64 valor) {
    return QString::number(valor);
}

// Callers that only read leave table and key empty; those that edit and post pass both, so that
// the row can be written back. A failed query raises with the connection's message, so callers
// need to test only for an empty result.
std::unique_ptr<TClientDataSet> LeDataset(const QString& sql, const QString& tabela = QString(),
                                          const QString& chave = QString()) {
    std::unique_ptr<TClientDataSet> dados;
    if (!dmConexao->RetornaDataset(dados, sql, tabela, chave)) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    return dados;
}

}  // namespace

bool PeriodoOK(TDatePicker& DatePicker) {
    // The literal is the picker's text with no digits typed and must match its blank spacing
    // exactly. This case returns before the Tag is looked at, so an empty picker neither warns nor
    // changes the flag.
    if (DatePicker.EditText() == QLatin1String("  /  /    ")) {
        return false;
    }
    if (IsDate(DatePicker.EditText())) {
        return true;
    }
    // For a picker starting at Tag 0, three bad checks in a row give a warning, silence, then a
    // warning again, as the Tag goes 0, 1, 0, 1. Each of the three returns false and moves the
    // focus back.
    if (DatePicker.Tag == 0) {
        ExibeMensagem(QStringLiteral("Data da geração inválida."), mtInformation, {mbOK});
        DatePicker.SetFocus();
        DatePicker.Tag = 1;
        return false;
    }
    if (DatePicker.Tag == 1) {
        DatePicker.SetFocus();
        DatePicker.Tag = 0;
        return false;
    }
    return true;
}

QString RemoveCaracterEspecialEmail(const QString& Email) {
    static const QString validos = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_.@-");
    QString resultado;
    for (QChar c : Email) {
        // Only a to z are raised for the look-up, because other characters, such as the dotless i,
        // have an ASCII capital and would slip through. The character itself is appended
        // unchanged: "Ação.1@X" becomes "Ao.1@X".
        const QChar maiuscula = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? c.toUpper() : c;
        if (validos.contains(maiuscula)) {
            resultado += c;
        }
    }
    return resultado;
}

void ReduzImagemJPG(const QString& CaminhoArquivo, int altura, int largura, TClientDataSet& cds,
                    const QString& NomeCampo) {
    // Without a current record there is nowhere to store the picture, so the call ends silently,
    // before the path is even checked.
    if (!cds.Active() || cds.IsEmpty()) {
        return;
    }
    QFile arquivo(CaminhoArquivo);
    if (!arquivo.exists()) {
        ExibeMensagem(QStringLiteral("Arquivo não encontrado."), mtInformation, {mbOK});
        return;
    }
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw Exception(QStringLiteral("%1: %2").arg(CaminhoArquivo, arquivo.errorString()));
    }
    QBuffer origem;
    // The data must be set before the buffer is opened, since QBuffer ignores setData while it is
    // open.
    origem.setData(arquivo.readAll());
    origem.open(QIODevice::ReadOnly);
    // Shrunk before the record is touched: a picture that cannot be read leaves the stored one.
    QBuffer destino;
    destino.open(QIODevice::WriteOnly);
    // RedimensionaImagem takes width before height, the reverse of this function's own parameters.
    // Swapping them would compile, as both are int.
    if (!RedimensionaImagem(origem, destino, largura, altura, clBlack, tiJPEG)) {
        throw Exception(QStringLiteral("%1: the picture cannot be shrunk to %2 x %3")
                            .arg(CaminhoArquivo)
                            .arg(largura)
                            .arg(altura));
    }
    // Edit is called only from browse, so a record already being inserted or edited keeps its
    // state and its other pending values.
    if (cds.State() == TDataSetState::dsBrowse) {
        cds.Edit();
    }
    cds.FieldByName(NomeCampo).SetAsBytes(destino.data());
}

bool UsaListag() {
    // The database kind is tested first, so the listagg query is sent to no other kind of server.
    // On Oracle, a non-empty result counts as support.
    if (Aplicacao->BancoDados != QLatin1String("ORACLE")) {
        return false;
    }
    return !dmConexao
                ->ExecutaSQLString(QStringLiteral("select listagg(NOME_FANTASIA,',') within group (order by "
                                                  "NOME_FANTASIA) from GER_REVENDA"))
                .isEmpty();
}

QString ObterDirFotoVei(int pEmpresa) {
    return dmConexao->ExecutaSQLString(
        QStringLiteral("SELECT DIR_FOTO_VEI FROM GER_EMPRESA WHERE EMPRESA = ") + Num(pEmpresa));
}

// The map row is looked up under the destination store as REVENDA, with the source store in
// REVENDA_ORIGEM. The origin parameter comes first in the signature but second in the filter, so
// mixing them up asks for the mapping of the opposite direction.
QString RetornaTipoTransacao(int pfEmpresa, int pfRevendaOrigem, int pfRevendaDestino,
                             const QString& pfTipoTransacaoOrigem) {
    return dmConexao->ExecutaSQLString(
        QStringLiteral("select TIPO_TRANSACAO_DESTINO  from FAT_MAPA_TIPO_TRANSACAO where EMPRESA = ") +
        Num(pfEmpresa) + QStringLiteral("   and REVENDA = ") + Num(pfRevendaDestino) +
        QStringLiteral("   and REVENDA_ORIGEM = ") + Num(pfRevendaOrigem) +
        QStringLiteral("   and TIPO_TRANSACAO_ORIGEM = ") + QuotedStr(pfTipoTransacaoOrigem));
}

bool ValidaClienteBloqueadoParaDesconto(int Cliente) {
    // Zero and negative codes stand for no customer here and answer false without a query.
    // Otherwise only the exact text "S" means blocked, so an empty field counts as not blocked.
    if (Cliente <= 0) {
        return false;
    }
    return dmConexao->ExecutaSQLString(
               QStringLiteral("SELECT BLOQUEADO_PARA_DESCONTO   FROM FAT_CLIENTE  WHERE CLIENTE =   ") +
               Num(Cliente)) == QLatin1String("S");
}

// Only shows the warning and returns nothing. A caller that must refuse the discount has to test
// ValidaClienteBloqueadoParaDesconto itself.
void ValidaClienteBloqueadoParaDescontoAviso(int Cliente) {
    if (ValidaClienteBloqueadoParaDesconto(Cliente)) {
        ExibeMensagemAplicacao(QStringLiteral("Cliente Bloqueado Para Desconto!\rFaturamento > Manutenção de "
                                              "Clientes > Cadastro de Clientes, aba Crédito"),
                               mtWarning, {mbOK});
    }
}

// Asking can write: on a database whose BASE_PRODUCAO is still empty, the call stores the
// fingerprint and returns true. The fingerprint enciphers database name, "-" and user name in
// capitals, so a difference in letter case does not change the answer.
bool EhBaseDeProducao() {
    const QString impressao =
        Cript(UpperCase(Aplicacao->DataBase + QStringLiteral("-") + Aplicacao->UsuarioOracle));
    auto empresa = LeDataset(QStringLiteral("select * from GER_EMPRESA where EMPRESA = 1"),
                             QStringLiteral("GER_EMPRESA"), QStringLiteral("EMPRESA"));
    if (empresa->IsEmpty()) {
        return false;
    }
    TField& base = empresa->FieldByName(QStringLiteral("BASE_PRODUCAO"));
    // A stored mark is compared and never overwritten here. A connection with another database or
    // user name therefore gets false and leaves the mark as it is.
    if (!base.AsString().isEmpty()) {
        return base.AsString() == impressao;
    }
    empresa->Edit();
    base.SetAsString(impressao);
    empresa->Post();  // written back at once by the table copy
    return true;
}

bool VerificaUltimasSenhas(int pfUsuario, int pfNroSenhas, const QString& pfNovaSenha) {
    // Changes within one second share their date: the row number tells which came last.
    auto historico = LeDataset(QStringLiteral("select SENHA from GER_USUARIO_HISTORICO  where USUARIO = ") +
                               Num(pfUsuario) + QStringLiteral(" order by DTA_SENHA desc, ID desc "));
    int lidas = 0;
    // The limit counts rows from the newest back: with pfNroSenhas = 3 and five stored passwords,
    // only the latest three are compared, and the fourth may be used again. A limit of 0 or less
    // compares nothing and returns true.
    for (historico->First(); !historico->Eof() && lidas < pfNroSenhas; historico->Next(), ++lidas) {
        if (historico->FieldByName(QStringLiteral("SENHA")).AsString() == pfNovaSenha) {
            return false;
        }
    }
    return true;
}

// Opens no transaction of its own, so the insert belongs to whichever one the caller has open. A
// failure raises instead of returning a flag, which is what sends TrocaSenha to its rollback.
void GravaHistoricoSenha(int pfUsuario, const QString& pfSenha) {
    const TDateTime agora = Aplicacao->DataHora(false, true);
    const QString sql =
        QStringLiteral("insert into GER_USUARIO_HISTORICO (USUARIO, DTA_SENHA, SENHA) values (") +
        Num(pfUsuario) + QStringLiteral(",") + DataHoraPSql(Aplicacao->BancoDados, agora) +
        QStringLiteral(",") + QuotedStr(pfSenha) + QStringLiteral(")");
    if (!dmConexao->ExecutaDML(sql)) {
        throw Exception(dmConexao->GetMensagemErro());
    }
}

bool GravaSenhaErrada(int pfUsuario, int pfLimiteSenhas, const QString& pfUsaControleSenhas) {
    const QString invalida = QStringLiteral("Usuário ou senha inválida.");
    // With the policy off or a limit below 1, nothing is counted and nobody is blocked. The result
    // is still true, since true means "not blocked", not "password accepted".
    if (pfUsaControleSenhas != QLatin1String("S") || pfLimiteSenhas < 1) {
        ExibeMensagem(invalida, mtWarning, {mbOK});
        return true;
    }
    auto usuario =
        LeDataset(QStringLiteral("select USUARIO, BLOQUEADO, IP_BLOQUEIO, DTA_DIGITACAO_SENHA_ERRADA, "
                                 "NRO_DIGITACAO_SENHA_ERRADA from GER_USUARIO where USUARIO = ") +
                      Num(pfUsuario),
                  QStringLiteral("GER_USUARIO"), QStringLiteral("USUARIO"));
    // An unknown user gets the same short text and the same true as when the policy is off, and no
    // row is written.
    if (usuario->IsEmpty()) {
        ExibeMensagem(invalida, mtWarning, {mbOK});
        return true;
    }
    TField& data = usuario->FieldByName(QStringLiteral("DTA_DIGITACAO_SENHA_ERRADA"));
    TField& contagem = usuario->FieldByName(QStringLiteral("NRO_DIGITACAO_SENHA_ERRADA"));
    usuario->Edit();
    // The count belongs to one processing date. A first error, or one on another date, empties
    // both fields so that the count restarts; this relies on an emptied count reading as 0, which
    // makes the new count 1.
    if (data.IsNull() || data.AsDateTime() != Aplicacao->DataProcessamento) {
        data.Clear();
        contagem.Clear();
    }
    data.SetAsDateTime(Aplicacao->DataProcessamento);
    const int erradas = contagem.AsInteger() + 1;
    contagem.SetAsInteger(erradas);
    bool resultado = true;
    // With a limit of 3, the first two errors leave the user open and the third (3 >= 3) sets the
    // block and records the address. The block goes out in the same Post as the count, so the two
    // are stored together.
    if (erradas >= pfLimiteSenhas) {
        usuario->FieldByName(QStringLiteral("BLOQUEADO")).SetAsString(QStringLiteral("S"));
        usuario->FieldByName(QStringLiteral("IP_BLOQUEIO")).SetAsString(Aplicacao->IP);
        resultado = false;
    }
    usuario->Post();
    // The remaining tries use the count after this error: limit 3 and first error gives 3 - 1 = 2.
    const QString complemento =
        resultado ? QStringLiteral("Usuário ainda possui [%1] tentativas antes do bloqueio do sistema.")
                        .arg(pfLimiteSenhas - erradas)
                  : QStringLiteral(
                        "Usuário ultrapassou o limite diário de [%1] senhas erradas e será bloqueado. "
                        "\r\nFavor entrar em contato com o Administrador do Sistema para desbloqueio.")
                        .arg(pfLimiteSenhas);
    ExibeMensagem(invalida + QStringLiteral("\r\n") + complemento, mtWarning, {mbOK});
    return resultado;
}

// Undoes the counting of GravaSenhaErrada, so the next wrong password counts as the first.
// BLOQUEADO and IP_BLOQUEIO are left alone: this does not unblock a user. A user that is not found
// is ignored.
void InicializaContagemSenha(int pfUsuario) {
    auto usuario =
        LeDataset(QStringLiteral("select USUARIO, DTA_DIGITACAO_SENHA_ERRADA, NRO_DIGITACAO_SENHA_ERRADA "
                                 "from GER_USUARIO where USUARIO = ") +
                      Num(pfUsuario),
                  QStringLiteral("GER_USUARIO"), QStringLiteral("USUARIO"));
    if (usuario->IsEmpty()) {
        return;
    }
    usuario->Edit();
    usuario->FieldByName(QStringLiteral("DTA_DIGITACAO_SENHA_ERRADA")).Clear();
    usuario->FieldByName(QStringLiteral("NRO_DIGITACAO_SENHA_ERRADA")).Clear();
    usuario->Post();
}
