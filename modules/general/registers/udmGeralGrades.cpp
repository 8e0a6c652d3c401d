// Dataset and grid utilities of the general module: the per-user grid layouts with their cache
// per unit, the persistent fields that mirror a query, and the ";" text export of a grid.

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include "controls/grids/DBGridQOR.h"
#include "controls/grids/DataSetModel.h"
#include "controls/grids/EstadoGrid.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/reports/uArquivoAnsi.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"

namespace {

// The demand grid builds the captions of its period columns itself.
bool TituloDaDemanda(const QString& grid, const QString& campo) {
    // The grid name is compared without regard to case or outer spaces, the field name as written:
    // "GridDemanda" with "DEMANDA_1" matches.
    return grid.trimmed().toUpper() == QLatin1String("GRIDDEMANDA") && campo.contains(QLatin1String("DEMANDA_"));
}

QString MensagemDe(const std::exception& e) {
    const auto* erro = dynamic_cast<const Exception*>(&e);
    return erro ? erro->Message() : QString::fromUtf8(e.what());
}

// Serves as the statement quoted in the error message; the delete itself goes through
// ApagaEstadoGrid.
const QString kApagaGrid = QStringLiteral(
    "DELETE FROM GER_USUARIO_GRID  WHERE USUARIO = :USUARIO   AND NOME_UNIT = :NOME_UNIT    AND NOME_GRID = "
    ":NOME_GRID ");

}  // namespace

// ---- per-user grid layouts ----

void TdmGeral::LeGrid(const QString& NomeUnit, QTableView& XGrid) {
    const QString unit = NomeUnit.toUpper();
    // The cache holds the layouts of one unit, so several grids of the same screen share a single
    // read. Another unit replaces it. An empty cache counts as not loaded, so a unit without saved
    // layouts is read again on each call.
    if (cdsPvLeGrid.empty() || unit != sPvNomeUnitAnt) {
        cdsPvLeGrid = LeEstadoGrids(*dmConexao->SQLConnection, Aplicacao->Usuario, unit);
        sPvNomeUnitAnt = unit;
    }
    const int fixas = AplicaEstadoGrid(XGrid, cdsPvLeGrid, &TituloDaDemanda);
    // FixedCols is set one above the count returned, so 2 gives 3. A count of 0 leaves the grid's
    // own setting alone, and other grid classes have no such property to set.
    if (auto* grid = qobject_cast<TDBGridQOR*>(&XGrid); grid && fixas > 0) {
        grid->FixedCols = fixas + 1;
    }
}

void TdmGeral::SalvaGrid(const QString& NomeUnit, QTableView& XGrid) {
    // Dropped before the write, whether or not it succeeds, so that the next LeGrid reads the
    // layouts from the database again.
    cdsPvLeGrid.clear();
    if (NomeUnit.trimmed().isEmpty()) {
        return;
    }
    const auto* qor = qobject_cast<const TDBGridQOR*>(&XGrid);
    try {
        // A grid that is not a TDBGridQOR is saved with 0 fixed columns.
        GravaEstadoGrid(*dmConexao->SQLConnection, Aplicacao->Usuario, NomeUnit, XGrid.objectName(),
                        ColunasDoGrid(XGrid, qor ? qor->FixedCols : 0));
    } catch (const std::exception& e) {
        // A failure is shown and not passed on, so the caller goes on as if the layout had been
        // saved.
        ErroApagaGrid(e);
    }
}

void TdmGeral::RemoveGrid(const QString& NomeUnit, QTableView& XGrid) {
    cdsPvLeGrid.clear();
    try {
        ApagaEstadoGrid(*dmConexao->SQLConnection, Aplicacao->Usuario, NomeUnit, XGrid.objectName());
    } catch (const std::exception& e) {
        ErroApagaGrid(e);
    }
}

// Shared by saving and removing, so both report the same text and statement; the exception's
// message tells what really happened.
void TdmGeral::ErroApagaGrid(const std::exception& e) {
    MensagemErro(objectName(), QStringLiteral("Erro ao apagar configuração da grade."), kApagaGrid, MensagemDe(e),
                 Aplicacao->Usuario, Aplicacao->Empresa, Aplicacao->Revenda, Now());
}

// ---- fields that mirror a query ----

// The builder copies integers, texts, decimals, floats, dates, timestamps, blobs and memos; the
// engine's DATE and TIMESTAMP columns both come as the server's timestamp class. Any other class,
// also one derived from a copied one, is named in the message.
QString MensagemCampoNaoPrevisto(TFieldType tipo) {
    const auto mensagem = [](const char* classe) {
        return QStringLiteral("Campo do tipo [%1] encontrado e não previsto!").arg(QLatin1String(classe));
    };
    switch (tipo) {
        case ftBoolean:
            return mensagem("TBooleanField");
        case ftCurrency:
            return mensagem("TCurrencyField");
        case ftTime:
            return mensagem("TTimeField");
        case ftWideMemo:
            return mensagem("TWideMemoField");
        case ftDataSet:
            return mensagem("TDataSetField");
        case ftUnknown:
            return mensagem("TField");
        // An empty text means the type is accepted. A type not listed above passes too, so a new
        // unsupported one needs its own case.
        default:
            return QString();
    }
}

// With pJaAberto the caller has already opened cdsPreparaCampos, and the command text is ignored;
// its columns are mirrored as they are.
bool TdmGeral::PreparaCamposSds(const QString& sPfComando, TDataSet& MDataSet, bool pJaAberto) {
    if (!pJaAberto) {
        cdsPreparaCampos->Close();
        cdsPreparaCampos->CommandText = sPfComando;
        cdsPreparaCampos->Open();
    }
    for (int i = 0; i < cdsPreparaCampos->FieldCount(); ++i) {
        const TField& coluna = cdsPreparaCampos->Fields(i);
        // The test runs column by column, so the fields before a refused one have been added
        // already: with a boolean in third place, the target keeps two new fields and the result
        // is false.
        if (const QString mensagem = MensagemCampoNaoPrevisto(coluna.DataType()); !mensagem.isEmpty()) {
            ExibeMensagem(mensagem, mtError, {mbOK});
            return false;
        }
        TField& campo = MDataSet.AddField(coluna.FieldName(), coluna.DataType(), fkData, coluna.Size);
        // AddField takes the size but no precision, so this is copied afterwards.
        campo.Precision = coluna.Precision;
    }
    return true;
}

// ---- text export of a grid ----

void TdmGeral::GeraTexto(QTableView& grdAux, const QString& PArquivo) {
    GeraTexto(grdAux, PArquivo, Aplicacao->DirArquivosExportacao);
}

void TdmGeral::GeraTexto(QTableView& grdAux, const QString& PArquivo, const QString& PDiretorio) {
    // The general files directory is swapped for the export directory; another directory is used
    // as given.
    const QString diretorio =
        PDiretorio == Aplicacao->DirArquivos ? Aplicacao->DirArquivosExportacao : PDiretorio;
    QString arquivo;
    if (!diretorio.isEmpty()) {
        // No separator is added, so the directory must end with one.
        arquivo = diretorio + PArquivo + QStringLiteral(".txt");
    } else {
        // Without a directory the user gives the whole path; PArquivo and the ".txt" ending play
        // no part then.
        TBuscaDirExp pergunta(QApplication::activeWindow());
        if (pergunta.exec() == QDialog::Accepted) {
            arquivo = pergunta.edtArquivo->text();
        }
        if (arquivo.isEmpty()) {
            // The caller may have set a wait cursor, which must not stay on while the message
            // waits for an answer.
            QApplication::restoreOverrideCursor();
            ExibeMensagem(QStringLiteral("Campo requerido não informado. [%1]")
                              .arg(QStringLiteral("Diretorio/Nome do arquivo de exportação")),
                          mtWarning, {mbOK});
            return;
        }
    }
    QFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ExibeMensagem(QStringLiteral(
                          "O diretório para geração do arquivo, definido em Configuração > Cadastro > Empresas e "
                          "Revendas > Aba Arquivos, não existe nesta máquina. Por favor, altere-o ou configure o "
                          "diretório conforme parametrizado."),
                      mtWarning, {mbOK});
        return;
    }
    const QHeaderView* cab = grdAux.horizontalHeader();
    const auto* modelo = qobject_cast<const TDataSetModel*>(grdAux.model());
    std::vector<int> visiveis;
    // Walks the columns in the order shown on screen and stores their logical numbers, which the
    // model needs. With columns 0, 1, 2 dragged to the order 2, 0, 1 and 0 hidden, the list is 2,
    // 1.
    for (int visual = 0; visual < cab->count(); ++visual) {
        if (!grdAux.isColumnHidden(cab->logicalIndex(visual))) {
            visiveis.push_back(cab->logicalIndex(visual));
        }
    }
    const auto escreve = [&saida](const QString& linha) {
        const QByteArray bytes = TextoAnsi(linha) + "\r\n";
        // A short write, as on a full disk, raises and so skips the closing message that the file
        // was generated.
        if (saida.write(bytes) != bytes.size()) {
            throw Exception(saida.errorString());
        }
    };
    QString titulos;
    for (int coluna : visiveis) {
        // The separator follows each title, the last included, as in "Code;Name;"; the rows below
        // use the same form, so the columns line up.
        titulos += grdAux.model()->headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString() + QLatin1Char(';');
    }
    escreve(titulos);
    // Rows are read from the dataset behind the model. With another kind of model, or a closed
    // dataset, the file holds the title line only.
    TDataSet* ds = modelo ? modelo->DataSet() : nullptr;
    if (ds && ds->Active()) {
        // The loop moves the dataset itself, so its current row changes and controls bound to it
        // follow.
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QString linha;
            for (int coluna : visiveis) {
                linha += ds->FieldByName(modelo->CampoDaColuna(coluna)).Text() + QLatin1Char(';');
            }
            escreve(linha);
            // Keeps the window painting during a long export. Other events run here too, so code
            // they trigger must not close or move this dataset.
            QApplication::processEvents();
        }
    }
    // Closed before the message, so the file is complete on disk when the user is told about it.
    saida.close();
    ExibeMensagem(QStringLiteral("Arquivo Texto [%1] gerado.").arg(arquivo), mtInformation, {mbOK});
}
