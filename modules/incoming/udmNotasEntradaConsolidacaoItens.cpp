// The item pass of the consolidation (order lines stamped with the invoice, items without NCM,
// value differences, supplier links), its in-memory logs, the NCM working table and the
// item-validation gate.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <cmath>

#include "core/messages/DlgFrontend.h"
#include "core/context/uAplicacao.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "modules/incoming/udmNotasEntradaConsolidacao.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/data/Field.h"
#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"

using Consolidacao::CampoNota;
using Consolidacao::Texto;

namespace {

// Where the NCM working table of a note lives between the steps of a run.
QString PastaNCM() {
    return QDir::tempPath();
}

// Both logs share this layout. Definitions left from an earlier run are cleared first, because Add
// appends to the list and would otherwise define each column twice. The log comes out open and
// empty, which AcrescentaLog relies on, since it appends without opening anything.
void CriaLog(TClientDataSet& log) {
    if (log.Active()) {
        log.Close();
    }
    log.FieldDefs.Clear();
    log.IndexDefs.Clear();
    log.FieldDefs.Add(QStringLiteral("ITEM_ESTOQUE_PUB"), ftString, 22);
    log.FieldDefs.Add(QStringLiteral("DES_ITEM_ESTOQUE"), ftString, 90);
    log.FieldDefs.Add(QStringLiteral("OCORRENCIA"), ftString, 100);
    // The index has no unique option, so one part can have several rows: a part without NCM that
    // stands on two lines of the note is logged twice.
    log.IndexDefs.Add(QString(), QStringLiteral("ITEM_ESTOQUE_PUB"), {});
    log.CreateDataSet();
}

// The part's public code and description come from the dataset passed as item. AtualizaItensLog
// passes the stock record it has just opened, not the note line.
void AcrescentaLog(TClientDataSet& log, const TClientDataSet& item, const QString& ocorrencia) {
    log.Append();
    log.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB"))
        .SetAsString(item.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB")).AsString());
    log.FieldByName(QStringLiteral("DES_ITEM_ESTOQUE"))
        .SetAsString(item.FieldByName(QStringLiteral("DES_ITEM_ESTOQUE")).AsString());
    log.FieldByName(QStringLiteral("OCORRENCIA")).SetAsString(ocorrencia);
    log.Post();
}

}  // namespace

void TdmNotasEntrada::CriaCdsLog() {
    CriaLog(*cdsLog);
    CriaLog(*cdsLog1);
}

// Starts an empty working table in its own file in the temporary folder. Company 1, branch 2, note
// 1234, series U, type E01 and counter 0 give TMP_NCM_1_2_1234_U_E01_0.XML. With a null note
// number it returns at once, and both the table and the remembered file name stay as they were.
void TdmNotasEntrada::CriaNCMsDaDITMP() {
    if (CampoNota(*this, "NUMERO_NOTA_FISCAL").IsNull()) {
        return;
    }
    // Named by the whole key of the note and started empty: a file left by another note or by an
    // earlier run that stopped is never read.
    const QString nome = QStringLiteral("TMP_NCM_%1_%2_%3_%4_%5_%6.XML")
                             .arg(CampoNota(*this, "EMPRESA").AsLargeInt())
                             .arg(CampoNota(*this, "REVENDA").AsLargeInt())
                             .arg(CampoNota(*this, "NUMERO_NOTA_FISCAL").AsLargeInt())
                             .arg(CampoNota(*this, "SERIE_NOTA_FISCAL").AsString(),
                                  CampoNota(*this, "TIPO_TRANSACAO").AsString())
                             .arg(CampoNota(*this, "CONTADOR").AsLargeInt());
    const QDir pasta(PastaNCM());
    const QString arquivo = pasta.filePath(nome);
    // Series and transaction type are free text inside the name, and a separator in either would
    // move the file to another folder. The test comes before the table is closed and before any
    // file is removed, so a refused name changes nothing.
    if (nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\')) ||
        QFileInfo(arquivo).absolutePath() != pasta.absolutePath()) {
        throw Exception(Texto("Nome inválido para a tabela de NCMs da nota: [%1].").arg(nome));
    }
    // A second run for the same note produces the same name, so the table has to be closed before
    // the file is deleted and created anew.
    if (cdsNCMsDaDI->Active()) {
        cdsNCMsDaDI->Close();
    }
    // Remembered so that LimpaNCMsDaDI can delete the file later without building the name again
    // from a note that may no longer be current.
    sPvVNomeArqNCM = arquivo;
    QFile::remove(arquivo);
    cdsNCMsDaDI->FileName = arquivo;
    cdsNCMsDaDI->FieldDefs.Clear();
    cdsNCMsDaDI->IndexDefs.Clear();
    cdsNCMsDaDI->FieldDefs.Add(QStringLiteral("NUMERO_ADICAO"), ftInteger);
    cdsNCMsDaDI->FieldDefs.Add(QStringLiteral("POSICAO_FISCAL"), ftString, 8);
    for (const char* valor : {"VAL_BASE_PIS_COFINS", "VAL_PIS", "VAL_COFINS"}) {
        cdsNCMsDaDI->FieldDefs.Add(QString::fromLatin1(valor), ftFloat);
    }
    // One row per pair of addition and fiscal position. The same position may appear under
    // additions 1 and 2, but a second row for it under addition 1 breaks the unique key.
    cdsNCMsDaDI->IndexDefs.Add(QString(), QStringLiteral("NUMERO_ADICAO;POSICAO_FISCAL"),
                               ixPrimary | ixUnique);
    cdsNCMsDaDI->CreateDataSet();
}

// Closes the table before deleting its file. The name is kept afterwards, so a repeated call
// merely tries to remove a file that is already gone, which QFile::remove reports by its result
// and not by raising.
void TdmNotasEntrada::LimpaNCMsDaDI() {
    if (cdsNCMsDaDI->Active()) {
        cdsNCMsDaDI->Close();
    }
    if (!sPvVNomeArqNCM.isEmpty()) {
        QFile::remove(sPvVNomeArqNCM);
    }
}

void TdmNotasEntrada::IncluiFornecedorItem(int pFornecedor, int pItem) {
    // A note whose supplier is the company's own client code creates no supplier link.
    if (pFornecedor == Aplicacao->Codigo_do_Cliente) {
        return;
    }
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa)
        .Inteiro(QStringLiteral("FORNECEDOR"), pFornecedor)
        .Inteiro(QStringLiteral("ITEM"), pItem);
    // Looks before inserting, so a part that appears on several lines or in later notes keeps a
    // single link. An invalid value here means that no row was found; both statements use the same
    // three bound values.
    if (!PrimeiroValorSQL(
             QStringLiteral("select EMPRESA from PEC_ITEM_FORNECEDOR where EMPRESA = :EMPRESA and "
                            "FORNECEDOR = :FORNECEDOR and ITEM_ESTOQUE = :ITEM"),
             valores.Params)
             .isValid()) {
        ExecutaSQL(
            QStringLiteral("insert into PEC_ITEM_FORNECEDOR (EMPRESA, FORNECEDOR, ITEM_ESTOQUE) values "
                           "(:EMPRESA, :FORNECEDOR, :ITEM)"),
            valores.Params);
    }
}

// Three outcomes hang on the stored answer: empty asks the question, "S" lets the process go on
// without a message, and anything else, a lower-case "s" included, reports the cancellation. The
// caller chooses how strongly the message interrupts.
void TdmNotasEntrada::DecideItensSemNCM(TDlgFrontInterruptType Interrupcao) {
    if (sPbRespostaItensSemNCM.isEmpty()) {
        PerguntaFrontend(Texto("Existem itens que estão sem NCM informado (Log). \r\nDeseja Continuar ?"),
                         QStringLiteral("RespostaItensSemNCM"), Interrupcao);
    } else if (sPbRespostaItensSemNCM != QLatin1String("S")) {
        AvisaFrontend(Texto("Resposta confirmação continuar com itens sem NCM foi não, processo cancelado!"),
                      Interrupcao);
    }
}

// A stored quantity of zero or below would post nothing, or a stock decrease, as an entry.
void TdmNotasEntrada::VerificaQuantidadeItens() {
    if (bPbNotaEntradaErro) {
        return;
    }
    TClientDataSet& itens = *cdsItemNFCon;
    // Closed and opened again so that the quantities checked are those stored now, not rows loaded
    // earlier.
    itens.Close();
    itens.Open();
    for (itens.First(); !itens.Eof(); itens.Next()) {
        const double quantidade = itens.FieldByName(QStringLiteral("QUANTIDADE")).AsFloat();
        // The finite test is needed because NaN compares false with everything and would slip past
        // "<= 0". A quantity of 0.5 passes; 0, -1, NaN and infinity are reported.
        if (!std::isfinite(quantidade) || quantidade <= 0) {
            AvisaFrontend(Texto("Quantidade do item [%1] (ordem %2) inválida: [%3]. A consolidação não será "
                                "realizada.")
                              .arg(itens.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsString(),
                                   itens.FieldByName(QStringLiteral("ORDEM")).AsString(),
                                   QString::number(quantidade, 'g', 15)),
                          itExit);
        }
    }
}

void TdmNotasEntrada::AtualizaItensLog() {
    if (bPbNotaEntradaErro) {
        return;
    }
    // These two calls stand outside the try, so an exception from them, such as the invalid file
    // name raised by CriaNCMsDaDITMP, goes to the caller instead of becoming the message built
    // below.
    CriaCdsLog();
    CriaNCMsDaDITMP();
    try {
        const QVariantList transacao = PrimeiraLinhaSQL(
            QStringLiteral("select TIPO, SUBTIPO_TRANSACAO, UTILIZA_PECAS from FAT_TIPO_TRANSACAO where "
                           "TIPO_TRANSACAO = :T"),
            TValoresSQL().Texto(QStringLiteral("T"), CampoNota(*this, "TIPO_TRANSACAO").AsString()).Params);
        // The emptiness test must stay first: for an unknown transaction type the list has no
        // elements to index. Suppliers are linked only for type "E", subtype "N" and use of parts
        // "S" together.
        const bool ligaFornecedor = !transacao.isEmpty() && transacao[0].toString() == QLatin1String("E") &&
                                    transacao[1].toString() == QLatin1String("N") &&
                                    transacao[2].toString() == QLatin1String("S");
        const int fornecedor = CampoNota(*this, "CLIENTE").AsInteger();
        TClientDataSet& itens = *cdsItemNFCon;
        TClientDataSet& estoque = *dmPeca->cdsIESelecionado;
        itens.Close();
        itens.Open();
        itens.First();
        while (!itens.Eof()) {
            auto campo = [&itens](const char* nome) -> const TField& {
                return itens.FieldByName(QString::fromLatin1(nome));
            };
            // A line that names an order stamps that order's row for the part with the note's
            // number and date. The order's branch is REVENDA_PEDIDO, or the line's own REVENDA
            // when that is null.
            if (!campo("PEDIDO").AsString().isEmpty()) {
                TValoresSQL pedido;
                pedido.Data(QStringLiteral("EMISSAO"), CampoNota(*this, "DTA_DOCUMENTO").AsDateTime())
                    .Texto(QStringLiteral("NOTA"), CampoNota(*this, "NUMERO_NOTA_FISCAL").AsString())
                    .Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa)
                    .Inteiro(QStringLiteral("REVENDA"), campo("REVENDA_PEDIDO").IsNull()
                                                            ? campo("REVENDA").AsLargeInt()
                                                            : campo("REVENDA_PEDIDO").AsLargeInt())
                    .Texto(QStringLiteral("PEDIDO"), campo("PEDIDO").AsString())
                    .Inteiro(QStringLiteral("ITEM"), campo("ITEM_ESTOQUE").AsLargeInt());
                ExecutaSQL(QStringLiteral(
                               "update PEC_ITEM_PEDIDO set DTA_EMISSAO_NOTA = :EMISSAO, NUMERO_NOTA_FISCAL "
                               "= :NOTA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and PEDIDO = "
                               ":PEDIDO and ITEM_ESTOQUE = :ITEM"),
                           pedido.Params);
            }
            // The stock query is closed before its parameters change and opened again for each
            // line, so the checks below read the record of the current part.
            estoque.Close();
            estoque.Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Aplicacao->Empresa);
            estoque.Params.ParamByName(QStringLiteral("ItemEstoque"))
                .SetAsInteger(campo("ITEM_ESTOQUE").AsLargeInt());
            estoque.Open();
            if (estoque.FieldByName(QStringLiteral("POSICAO_FISCAL")).AsString().isEmpty()) {
                AcrescentaLog(*cdsLog, estoque, QStringLiteral("ITEM SEM NCM"));
            }
            if (Aplicacao->Marca() == QLatin1String("CUMI")) {
                const double quantidade = campo("QUANTIDADE").AsFloat();
                // Dividing doubles by zero gives infinity or NaN without raising, so the case is
                // raised by hand; the handler below turns it into a message.
                if (quantidade == 0) {
                    throw Exception(Texto("Divisão por zero: quantidade do item [%1] igual a zero.")
                                        .arg(campo("ITEM_ESTOQUE").AsString()));
                }
                // A line total of 300 for 4 pieces gives 75 each. An alternative price of 74.90
                // adds a row to cdsLog1, one of exactly 75 does not. These rows are informative:
                // only cdsLog leads to the question after the loop.
                const double unitario = campo("VAL_TOTAL_NOTA_ITEM").AsFloat() / quantidade;
                const double alternativo = estoque.FieldByName(QStringLiteral("PRECO_ALTERNATIVO")).AsFloat();
                if (unitario != alternativo) {
                    const QString formato = QStringLiteral("###,###,##0.00");
                    AcrescentaLog(*cdsLog1, estoque,
                                  Texto("Valor unitário da peça [") + FormatFloat(formato, unitario) +
                                      QStringLiteral("] ") +
                                      QStringLiteral("diferente do custo alternativo [") +
                                      FormatFloat(formato, alternativo) + QStringLiteral("]"));
                }
            }
            if (ligaFornecedor) {
                IncluiFornecedorItem(fornecedor, campo("ITEM_ESTOQUE").AsInteger());
            }
            itens.Next();
        }
        // Asked once after the whole pass, so the log already lists every part without NCM when
        // the user has to decide.
        if (!cdsLog->IsEmpty()) {
            DecideItensSemNCM(itExit);
        }
    } catch (const std::exception& e) {
        const auto* erro = dynamic_cast<const Exception*>(&e);
        AvisaFrontend(QStringLiteral("Erro ao executar Atualizar Itens Log ") +
                          (erro ? erro->Message() : QString::fromUtf8(e.what())),
                      itAbort);
        DecideItensSemNCM(itAbort);
    }
}

bool TdmNotasEntrada::ChamaValidaItensNotaEntrada(bool PGravaNota, bool /*PAjustarDiferencas*/) {
    CriaNCMsDaDITMP();
    // Covers the early return of CriaNCMsDaDITMP for a note without a number, which can leave the
    // table closed.
    if (!cdsNCMsDaDI->Active()) {
        cdsNCMsDaDI->Open();
    }
    return PGravaNota;
}

void TdmNotasEntrada::ValidaItensNota(bool PGravaNota, bool PAjustarDiferencas) {
    if (bPbNotaEntradaErro) {
        return;
    }
    bPbChamaValidaItensNotaEntradaOK = ChamaValidaItensNotaEntrada(PGravaNota, PAjustarDiferencas);
    // The error flag is taken from the message front after the validation. The steps that follow
    // test this flag first and do nothing once it is set.
    bPbNotaEntradaErro = MsgFront->ErroProcesso;
}
