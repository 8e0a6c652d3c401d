// Rental look-ups of the general-functions server module: the form models of rental invoices and
// bank billets, and the check of rental invoices against the balance of their contract movements,
// reported as an internal message. Every value reaches SQL bound.

#include <nlohmann/json.hpp>

#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"

namespace {

const QString kAssuntoLocacao = QStringLiteral("[INCONSISTÊNCIAS MOVIMENTAÇÕES LOCAÇÕES]");
const QString kLinhaLocacao = QStringLiteral("+------+------+--------------+-------+--------+-------+");
// Counted in characters of the finished table, before the notice of the cut is added.
constexpr int kTamanhoRelatorioLocacao = 1956;

// A column of the branch's rental parameters when the invoices of the transaction and contact
// are all of the rental modality; 0 otherwise and on any error.
int FormularioLocacao(const QString& coluna, const QString& transacao, int contato) {
    try {
        // Distinct values answer two questions at once: no row means no invoice, and two rows mean
        // mixed modalities. Both give 0, as does a single modality other than O.
        const QList<QVariantList> modalidades =
            LinhasSQL(QStringLiteral("select distinct MODALIDADE from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA and "
                                     "REVENDA = :REVENDA and TIPO_TRANSACAO = :TRANSACAO and CONTATO = :CONTATO"),
                      TValoresSQL()
                          .Sessao()
                          .Texto(QStringLiteral("TRANSACAO"), transacao)
                          .Inteiro(QStringLiteral("CONTATO"), contato)
                          .Params);
        if (modalidades.size() != 1 || modalidades.first().value(0).toString() != QLatin1String("O")) {
            return 0;
        }
        // A column name cannot be a bound parameter, so it is joined into the text; the two
        // callers below pass fixed names. A null column becomes 0 through toInt.
        return PrimeiroValorSQL(QStringLiteral("select ") + coluna +
                                    QStringLiteral(" from LOC_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                                TValoresSQL().Sessao().Params)
            .toInt();
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

// Differs from the billet look-up just in the parameter column; the 0 of FormularioLocacao tells
// the caller that no rental model applies.
int TdmFuncoesGeraisServer::BuscaFormularioNotaLocacao(const QString& PTransacao, int PContato) {
    return FormularioLocacao(QStringLiteral("MODELO_NFLOCACAO"), PTransacao, PContato);
}

int TdmFuncoesGeraisServer::BuscaFormularioBloquetoLocacao(const QString& PTransacao, int PContato) {
    return FormularioLocacao(QStringLiteral("MODELO_BLOQUETO"), PTransacao, PContato);
}

void TdmFuncoesGeraisServer::ConsisteMovimentosLocacoes(TJSONCallback* cbPfMensagem) {
    // A null method is read as D, which the test below turns away, so a branch without a
    // configured method is not checked.
    const QString metodo =
        PrimeiroValorSQL(QStringLiteral("select coalesce(METODO_CONSISTE_MOV, 'D') from LOC_PARAMETRO where EMPRESA = "
                                        ":EMPRESA and REVENDA = :REVENDA"),
                         TValoresSQL().Sessao().Params)
            .toString()
            .left(1);
    // The empty test is needed because contains finds an empty string in any text; a branch
    // without a parameter row would otherwise go on.
    if (metodo.isEmpty() || !QStringLiteral("AELN").contains(metodo)) {
        return;
    }
    const QString relatorio = MontaInconsistenciasLocacao();
    if (relatorio.trimmed().isEmpty()) {
        return;
    }
    // The method letter settles two things: A stores the message as L and warns, E stores it as L
    // without warning, L stores it as N and warns, and N stores it as N without warning.
    const bool liberada = metodo == QLatin1String("A") || metodo == QLatin1String("E");
    GravaMensagemInconsistencia(Aplicacao->Usuario, 0, kAssuntoLocacao, relatorio,
                                liberada ? QStringLiteral("L") : QStringLiteral("N"));
    // The callback may be null; the message is then stored without a warning on the screen. The
    // text carries the dialog type first, parted from the message by SeparadorMensagem.
    if ((metodo == QLatin1String("A") || metodo == QLatin1String("L")) && cbPfMensagem) {
        cbPfMensagem->Execute(nlohmann::json(
            (QStringLiteral("mtWarning") + SeparadorMensagem +
             QStringLiteral("Encontrada inconsistências nas referências das Notas Fisicais de locações com as "
                            "movimentações dos contratos."))
                .toStdString()));
    }
}

QString TdmFuncoesGeraisServer::MontaInconsistenciasLocacao() {
    // An invoice is listed when its total differs from the sum of its billable movements, C
    // entries added and the others subtracted: 500 in C and 80 in another nature match a total of
    // 420. Without movements the sum is null and becomes -1, so even an invoice of total 0 is
    // listed.
    const QList<QVariantList> notas = LinhasSQL(
        QStringLiteral(
            "select CAP.EMPRESA, CAP.REVENDA, CAP.NUMERO_NOTA_FISCAL, CAP.SERIE_NOTA_FISCAL, CAP.TIPO_TRANSACAO, "
            "CAP.CONTADOR from FAT_MOVIMENTO_CAPA CAP where CAP.EMPRESA = :EMPRESA and CAP.REVENDA = :REVENDA and "
            "CAP.MODALIDADE = 'O' and CAP.TOT_NOTA_FISCAL <> coalesce((select sum(case when "
            "TL.NATUREZA = 'C' then MOV.VAL_LANCAMENTO else -MOV.VAL_LANCAMENTO end) from LOC_CONTRATO_MOVIMENTO "
            "MOV inner join LOC_TIPO_LANCAMENTO TL on TL.EMPRESA = MOV.EMPRESA and TL.REVENDA = MOV.REVENDA and "
            "TL.TIPO_LANCAMENTO = MOV.TIPO_LANCAMENTO where TL.FATURAR = 'S' and MOV.EMPRESA = CAP.EMPRESA and "
            "MOV.REVENDA = CAP.REVENDA and MOV.NUMERO_NOTA_FISCAL = CAP.NUMERO_NOTA_FISCAL and "
            "MOV.SERIE_NOTA_FISCAL = CAP.SERIE_NOTA_FISCAL and MOV.TIPO_TRANSACAO = CAP.TIPO_TRANSACAO and "
            "MOV.CONTADOR = CAP.CONTADOR), -1) order by CAP.NUMERO_NOTA_FISCAL, CAP.SERIE_NOTA_FISCAL, "
            "CAP.CONTADOR"),
        TValoresSQL().Sessao().Params);
    // The empty text tells ConsisteMovimentosLocacoes that there is nothing to record; a heading
    // without rows would be stored as a message.
    if (notas.isEmpty()) {
        return QString();
    }
    const QString quebra = QStringLiteral("\r\n");
    QString relatorio = QStringLiteral("+-----------------------------------------------------+") + quebra +
                        QStringLiteral("|Inconsistências de movimentações de locações         |") + quebra + kLinhaLocacao +
                        quebra + QStringLiteral("| Emp. | Rev. | Nota         | Série | Trans. | Cont. |") + quebra +
                        kLinhaLocacao + quebra;
    // Widths of the six columns in the order of the select; they must agree with the heading and
    // with the dashes of kLinhaLocacao, which add one space on each side.
    const int tamanhos[] = {4, 4, 12, 5, 6, 5};
    for (const QVariantList& nota : notas) {
        QString linha = QStringLiteral("| ");
        for (int i = 0; i < 6; ++i) {
            linha += AlinhaTexto(nota.at(i).toString(), tamanhos[i], QLatin1Char('E')) +
                     (i < 5 ? QStringLiteral(" | ") : QStringLiteral(" |"));
        }
        relatorio += linha + quebra;
    }
    relatorio += kLinhaLocacao;
    // Lines have 55 characters plus the two of the break when the cells keep their widths: five
    // heading lines, n rows and the closing line make 340 + 57n. So 28 rows (1936) fit and 29
    // (1993) are cut, maybe in the middle of a row. A cut report ends with 2000 characters, the
    // notice included.
    if (relatorio.size() > kTamanhoRelatorioLocacao) {
        relatorio = relatorio.left(kTamanhoRelatorioLocacao) + quebra +
                    QStringLiteral("Resultado maior que o tamanho permitido...");
    }
    return relatorio;
}

void TdmFuncoesGeraisServer::GravaMensagemInconsistencia(int pOrigem, int pDestino, const QString& pAssunto,
                                                         const QString& pTexto, const QString& pSituacao) {
    // The three values that identify a pending report serve the count, the delete and the insert;
    // the remaining ones join v after the first two have run.
    TValoresSQL v;
    v.Inteiro(QStringLiteral("ORIGEM"), pOrigem)
        .Inteiro(QStringLiteral("DESTINO"), pDestino)
        .Texto(QStringLiteral("ASSUNTO"), pAssunto);
    const QString condicao = QStringLiteral(
        " from GER_MENSAGEM where USUARIO_ORIGEM = :ORIGEM and USUARIO_DESTINO = :DESTINO and ASSUNTO = :ASSUNTO and "
        "SITUACAO in ('L', 'N')");
    // An older report still unread is replaced; when several are pending none is touched.
    if (PrimeiroValorSQL(QStringLiteral("select count(*)") + condicao, v.Params).toInt() == 1) {
        ExecutaSQL(QStringLiteral("delete") + condicao, v.Params);
    }
    v.Data(QStringLiteral("DATA"), Aplicacao->DataHora(true, false))
        .Texto(QStringLiteral("MENSAGEM"), pTexto)
        .Texto(QStringLiteral("SITUACAO"), pSituacao);
    ExecutaSQL(QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, "
                              "MENSAGEM, SITUACAO) values (:DATA, :ORIGEM, :DESTINO, :ASSUNTO, :MENSAGEM, :SITUACAO)"),
               v.Params);
}
