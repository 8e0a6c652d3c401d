// The totalisation's comparison of the NCM each item brought in its XML file with the NCM of its
// stock item; the differences go to the log and, with the refusal, to the caller.

#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "modules/incoming/udmNotasEntradaConsolidacao.h"
#include "platform/data/Field.h"

namespace {

// The first column has no %1 because the text placed before this condition already ends in the
// alias. With "FMI." the result reads "FMI.EMPRESA = :EMPRESA and FMI.REVENDA = :REVENDA" and so
// on, since arg replaces each occurrence of %1.
const QString kCondicaoNota = QStringLiteral(
    "EMPRESA = :EMPRESA and %1REVENDA = :REVENDA and %1NUMERO_NOTA_FISCAL = :NUMERO and %1SERIE_NOTA_FISCAL "
    "= "
    ":SERIE and %1TIPO_TRANSACAO = :TIPO and %1CONTADOR = :CONTADOR");

}  // namespace

// Acts as a gate: it leaves at once when the note is already refused, and itself raises
// bPbNotaEntradaErro, which also makes AtualizaQtdTotaleICMSSimples return without writing.
void TdmNotasEntrada::VerificaDivergenciaNCM() {
    if (bPbNotaEntradaErro) {
        return;
    }
    // The list keeps what earlier checks found: only LimparListaCdsLog empties it.
    // A totalisation may come before any consolidation built the log: without it the divergences
    // would be lost behind an error.
    if (!cdsLog->Active()) {
        CriaCdsLog();
    }
    bool passou = true;
    try {
        passou = !ItensComDivergenciaNCM();
    } catch (const std::exception& e) {
        // A check that could not be completed refuses the note just as a divergence does, so a
        // database failure never lets it through.
        AvisaFrontend(QString::fromUtf8(e.what()), itExit);
        passou = false;
    }
    if (!passou) {
        bPbNotaEntradaErro = true;
        // The list is attached before the dialogue is raised so that it travels with the message.
        // Only a plain pointer is passed, so ListaCdsLog must stay alive while MsgFront uses it.
        MsgFront->InformacoesComplementares = ListaCdsLog.get();
        MsgFront->DialogoAviso(
            QString::fromUtf8("Existe divergencia de NCM em um ou mais itens da nota importada e o "
                              "cadastro da peça. Por favor verifique na aba \"Log\""),
            Aplicacao->Usuario, itExit, 0);
    }
}

// Returns true when at least one item differs. False covers two further cases in which nothing is
// compared: the branch does not ask for the check, or the note has no import record.
bool TdmNotasEntrada::ItensComDivergenciaNCM() {
    TValoresSQL revenda;
    revenda.Sessao();
    const QVariant valida = PrimeiroValorSQL(
        QStringLiteral(
            "select VALIDA_NCM_IMPORTA_XML from PEC_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = "
            ":REVENDA"),
        revenda.Params);
    if (valida.toString() != QLatin1String("S")) {
        return false;
    }
    const TValoresSQL chave = Consolidacao::ChaveNota(*this);
    const QVariant importada = PrimeiroValorSQL(
        QStringLiteral("select NUMERO_NOTA_FISCAL from FAT_PARAMETROS_IMPORTACAO_XML FPXML where FPXML.") +
            kCondicaoNota.arg(QStringLiteral("FPXML.")),
        chave.Params);
    // The note's own number is read back as proof that an import record exists; a null converts to
    // 0 and ends the check.
    if (importada.toDouble() <= 0) {
        return false;
    }
    // The outer join keeps items that have no stock record; their POSICAO_FISCAL is null and is
    // compared as empty text. The loop reads the columns by position, so the select list and the
    // indexes 0 to 4 must change together.
    const QList<QVariantList> itens = LinhasSQL(
        QStringLiteral(
            "select FMI.NCM, FMI.ITEM_ESTOQUE, PIE.ITEM_ESTOQUE_PUB, PIE.DES_ITEM_ESTOQUE, "
            "PIE.POSICAO_FISCAL from FAT_MOVIMENTO_ITEM FMI left outer join PEC_ITEM_ESTOQUE PIE on "
            "(PIE.EMPRESA = FMI.EMPRESA and PIE.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE) where FMI.") +
            kCondicaoNota.arg(QStringLiteral("FMI.")) + QStringLiteral(" order by FMI.ORDEM"),
        chave.Params);
    const QString texto =
        QString::fromUtf8("Divergência entre a NCM importada do arquivo XML (%1) e a NCM cadastrada (%2)");
    bool divergiu = false;
    for (const QVariantList& item : itens) {
        const QString ncm = item[0].toString();
        const QString posicaoFiscal = item[4].toString();
        // The comparison is of exact text: 8708.99.90 and 87089990 differ, while two empty codes
        // are equal. The loop carries on after a difference so that all the divergent items are
        // reported at once.
        if (ncm == posicaoFiscal) {
            continue;
        }
        divergiu = true;
        const QString ocorrencia = texto.arg(ncm, posicaoFiscal);
        cdsLog->Append();
        cdsLog->FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB")).SetAsString(item[2].toString());
        cdsLog->FieldByName(QStringLiteral("DES_ITEM_ESTOQUE")).SetAsString(item[3].toString());
        cdsLog->FieldByName(QStringLiteral("OCORRENCIA")).SetAsString(ocorrencia);
        cdsLog->Post();
        // The same three texts go to the dataset and to the list sent with the dialogue; a change
        // to one must be made to the other.
        ListaCdsLog->AddRegCdsLog(
            std::make_unique<TRegCdsLog>(item[2].toString(), item[3].toString(), ocorrencia));
    }
    return divergiu;
}
