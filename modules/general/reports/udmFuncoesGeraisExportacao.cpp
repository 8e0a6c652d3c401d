// Report exports of the general-functions module: the chosen fields of a report's rows as a
// semicolon text file for the suite's peers, the table of the filter values typed in a report
// form, the cell table of a spreadsheet and the detail shares of an item under two taxations.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>

#include "controls/edits/DatePicker.h"
#include "controls/edits/RadioGroup.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsNumeros.h"
#include "core/context/uAplicacao.h"
#include "modules/general/reports/uArquivoAnsi.h"
#include "modules/general/reports/uBuscaDiretorioExportacao.h"
#include "modules/general/reports/uSelecionaCamposArquivo.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"

namespace {

const QString kNenhumItem = QStringLiteral(": Nenhum item selecionado");

// Override cursors are stacked, so one restore would only uncover the previous one; the loop
// removes them all and does nothing when none is set.
void CursorPadrao() {
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
    }
}

// The quotes are part of the search, so NOME is not found inside 'NOME_CLIENTE'. The comparison is
// case-sensitive.
bool NaLista(const QString& lista, const QString& campo) {
    return lista.contains(QLatin1Char('\'') + campo + QLatin1Char('\''));
}

// The names of the dataset's fields that are in the list, in field order.
QStringList CamposEscolhidos(const TDataSet& dataset, const QString& lista) {
    QStringList nomes;
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        if (NaLista(lista, dataset.Fields(i).FieldName())) {
            nomes.append(dataset.Fields(i).FieldName());
        }
    }
    return nomes;
}

// The values of the current row, each without ";" and followed by one.
QString LinhaValores(const TDataSet& dataset, const QStringList& campos) {
    QString linha;
    for (const QString& campo : campos) {
        // A semicolon inside a value would open an extra column in the line: "10;20" is written as
        // "1020;".
        linha += dataset.FieldByName(campo).Text().remove(QLatin1Char(';')) + QLatin1Char(';');
    }
    return linha;
}

// Ends each line with CR LF and throws on a failed write, which stops the export at that line.
void Escreve(QFile& arquivo, const QString& linha) {
    if (arquivo.write(TextoAnsi(linha + QStringLiteral("\r\n"))) < 0) {
        throw Exception(arquivo.errorString());
    }
}

// Walks a form's widgets and adds one label and value row per labelled control to a table it does
// not own, which must be open already. Percorre visits the children, Controle decides whether a
// child gives a value and whether it is a container to enter, Valor reads the value by control
// type and Linha stores it. Controle calls Percorre again for containers, so nesting of any depth
// is followed.
class TFiltroRelatorio {
public:
    explicit TFiltroRelatorio(TClientDataSet& tabela) : tabela_(tabela) {}

    // Rows come out in the order of children(). The parent itself gives no row, and children that
    // are not widgets, such as layouts, are skipped.
    void Percorre(QWidget& pai) {
        for (QObject* filho : pai.children()) {
            if (auto* controle = qobject_cast<QWidget*>(filho)) {
                Controle(*controle);
            }
        }
    }

private:
    void Linha(const QString& rotulo, const QString& valor) {
        tabela_.Append();
        tabela_.FieldByName(QStringLiteral("NOME_CAMPO")).SetAsString(rotulo);
        tabela_.FieldByName(QStringLiteral("VALOR_CAMPO")).SetAsString(valor);
        tabela_.Post();
    }

    void Controle(QWidget& controle) {
        // The label comes from a property set on the control; a control without it gives no row.
        const QString rotulo = controle.property("HelpKeyword").toString();
        // Its own setting, whatever its parents show: hidden only when hidden on purpose.
        const bool visivel = !(controle.testAttribute(Qt::WA_WState_ExplicitShowHide) && controle.isHidden());
        if (!rotulo.isEmpty() && visivel) {
            Valor(controle, rotulo);
        }
        // Containers are walked whatever their label.
        if (qobject_cast<QGroupBox*>(&controle) && !qobject_cast<TRadioGroup*>(&controle)) {
            // A radio group is left out because Valor already reads it as a single value. A hidden
            // box is still entered, and its children are judged by their own visibility.
            Percorre(controle);
        } else if (auto* paginas = qobject_cast<QTabWidget*>(&controle)) {
            // Pages are not direct children of the tab widget, so they are fetched by index. Pages
            // not currently shown are included.
            for (int i = 0; i < paginas->count(); ++i) {
                Percorre(*paginas->widget(i));
            }
        } else if (qobject_cast<QFrame*>(&controle) && controle.metaObject() == &QFrame::staticMetaObject) {
            // The exact class is compared because labels, lists and text editors also derive from
            // QFrame and must not be entered as containers.
            Percorre(controle);
        } else if (controle.metaObject() == &QWidget::staticMetaObject) {
            // Likewise only a plain QWidget is entered; a subclass not covered by the tests above
            // is not searched for children.
            Percorre(controle);
        }
    }

    // The first matching type wins. Empty texts give no row, while radio groups, check boxes, spin
    // boxes and dates always give one, even at their initial value. A labelled control of another
    // type is ignored.
    void Valor(QWidget& controle, const QString& rotulo) {
        if (auto* edit = qobject_cast<QLineEdit*>(&controle)) {
            if (!edit->text().isEmpty()) {
                Linha(rotulo, edit->text());
            }
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(&controle)) {
            if (!memo->toPlainText().isEmpty()) {
                Linha(rotulo, memo->toPlainText());
            }
        } else if (auto* texto = qobject_cast<QTextEdit*>(&controle)) {
            if (!texto->toPlainText().isEmpty()) {
                Linha(rotulo, texto->toPlainText());
            }
        } else if (auto* radio = qobject_cast<TRadioGroup*>(&controle)) {
            const QAbstractButton* item = radio->ItemIndex() >= 0 ? radio->Item(radio->ItemIndex()) : nullptr;
            Linha(rotulo, item ? item->text() : kNenhumItem);
        } else if (auto* combo = qobject_cast<QComboBox*>(&controle)) {
            if (!combo->currentText().isEmpty()) {
                Linha(rotulo, combo->isEditable() || combo->currentIndex() >= 0 ? combo->currentText() : kNenhumItem);
            }
        } else if (auto* marca = qobject_cast<QCheckBox*>(&controle)) {
            Linha(rotulo, marca->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
        } else if (auto* giro = qobject_cast<QSpinBox*>(&controle)) {
            Linha(rotulo, QString::number(giro->value()));
        } else if (auto* data = qobject_cast<TDatePicker*>(&controle)) {
            const TDateTime valor = data->Date();
            // A value without a fractional part has no time of day and is written as a date only;
            // one ending in .5, which is noon, is written with its time.
            Linha(rotulo, valor == std::floor(valor) ? DateToStr(valor) : DateTimeToStr(valor));
        } else if (auto* lista = qobject_cast<QListWidget*>(&controle)) {
            Lista(*lista, rotulo);
        }
    }

    // A check list gives its checked items bottom-up, only the top one with the label; a plain
    // list gives all its items in one value.
    void Lista(QListWidget& lista, const QString& rotulo) {
        bool marcavel = false;
        for (int i = 0; i < lista.count(); ++i) {
            // One checkable item is enough for the whole list to be treated as a check list.
            marcavel = marcavel || (lista.item(i)->flags() & Qt::ItemIsUserCheckable);
        }
        if (!marcavel) {
            QString valor;
            for (int i = 0; i < lista.count(); ++i) {
                valor += lista.item(i)->text() + QStringLiteral("\r\n");
            }
            // An empty list also ends here and gives a row with an empty value.
            Linha(rotulo, valor);
            return;
        }
        // Each checked item is held until another one is found above it, since only then is it
        // known not to be the top one. With A and C checked in A, B, C, the loop holds C, writes
        // it under a blank label on reaching A, and A is written last with the real label.
        QString guardado;
        bool temGuardado = false;
        for (int i = lista.count() - 1; i >= 0; --i) {
            if (lista.item(i)->checkState() != Qt::Checked) {
                continue;
            }
            if (temGuardado) {
                Linha(QStringLiteral(" "), guardado);
            }
            guardado = lista.item(i)->text();
            temGuardado = true;
        }
        // A check list with nothing checked gives no row.
        if (temGuardado) {
            Linha(rotulo, guardado);
        }
    }

    TClientDataSet& tabela_;
};

// Shares a total out by quantity: 250 over 10 units, for a part of 4, gives 250 / 10 * 4 =
// "100.00". A total of zero or less, or a zero quantity, gives "0.00". The comma is replaced so
// that the text has a decimal point under a comma locale too.
QString Parte(double valor, double quantidade, double parte) {
    const double resultado = valor > 0 && quantidade != 0 ? ArredondaValor(-2, valor / quantidade * parte) : 0;
    return FormatFloat(QStringLiteral("##0.00"), resultado).replace(QLatin1Char(','), QLatin1Char('.'));
}

// A rate is the same for any part of the quantity, so it is only formatted, never shared out.
QString Taxa(double valor) {
    return FormatFloat(QStringLiteral("##0.00"), valor).replace(QLatin1Char(','), QLatin1Char('.'));
}

}  // namespace

// Rebuilds the column list empty. Both the master and the detail pick fill this same table, and
// its unique index on ORDEM refuses a position already listed, so this must run before each pick.
void TdmFuncoesGerais::CriaDatasetCamposArquivo() {
    TClientDataSet& campos = *cdsCamposArquivo;
    campos.Close();
    campos.FieldDefs.Clear();
    campos.IndexDefs.Clear();
    campos.FieldDefs.Add(QStringLiteral("ORDEM"), ftInteger);
    campos.FieldDefs.Add(QStringLiteral("CAMPO"), ftString, 40);
    campos.IndexDefs.Add(QStringLiteral("ORDEM"), QStringLiteral("ORDEM"), ixPrimary | ixUnique);
    campos.SetIndexName(QStringLiteral("ORDEM"));
    campos.CreateDataSet();
}

void TdmFuncoesGerais::SelecionaCamposArquivo(TDataSet& dtsTabela, bool TabelaMaster, const QString& NomeTabela) {
    // A reference, so the result below replaces the stored pick directly. A cancelled picker
    // stores "Cancelou" there, which holds no quoted name and therefore selects no field.
    QString& escolhidos = TabelaMaster ? CamposTabelaMaster : CamposTabelaDetalhe;
    // The leading :: reaches the free function, which this method's own name would otherwise hide.
    escolhidos = ::SelecionaCamposArquivo(*cdsCamposArquivo, dtsTabela, escolhidos, NomeTabela);
}

QString TdmFuncoesGerais::ArquivoExportacao(bool pede) {
    if (!pede) {
        QString data = DateToStr(Aplicacao->DataProcessamento);
        // The folder is joined without a separator, so it must already end in one. The name is the
        // processing date without slashes followed by the user number, so a second export by the
        // same user for the same date overwrites the first.
        return Aplicacao->DirArquivosExportacao + data.remove(QLatin1Char('/')) + QString::number(Aplicacao->Usuario) +
               QStringLiteral(".txt");
    }
    return PedeArquivoExportacao();
}

void TdmFuncoesGerais::GeraTextoRelatorios(TDataSet& dtsTabelaMaster, bool TabelaDetalhe, TDataSet* dtsTabelaDetalhe,
                                           const GetFuncaoCarregaTabelaDetalhe& FuncaoCarregaTabelaDetalhe) {
    // The user is asked for a file only when no export folder is configured.
    const QString arquivo = ArquivoExportacao(Aplicacao->DirArquivosExportacao.isEmpty());
    if (arquivo.isEmpty()) {
        return AvisaSemArquivo();
    }
    if (TabelaDetalhe) {
        // The loader is kept in a member, where EscreveTexto calls it for the detail rows. Without
        // a detail table the previous loader stays stored but is not called, because a null detail
        // is passed on.
        vGetFuncaoCarregaTabelaDetalhe = FuncaoCarregaTabelaDetalhe;
    }
    EscreveTexto(dtsTabelaMaster, arquivo, TabelaDetalhe ? dtsTabelaDetalhe : nullptr);
}

void TdmFuncoesGerais::GeraTextoRelatorios(TDataSet& dtsTabelaMaster, bool) {
    // A path already set in CaminhoeNomeArquivo takes precedence over both the generated name and
    // the question to the user.
    QString arquivo = CaminhoeNomeArquivo.trimmed().isEmpty()
                          ? ArquivoExportacao(Aplicacao->DirArquivosExportacao.isEmpty())
                          : CaminhoeNomeArquivo;
    if (arquivo.isEmpty()) {
        return AvisaSemArquivo();
    }
    // A folder the user may not write in is reported before anything is written.
    QFile teste(arquivo);
    // This trial opening creates the file or empties an existing one, so earlier content is gone
    // even if the export fails later.
    if (!teste.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // If the file does not exist, it could not be created, and the user gets a message. If it
        // exists but cannot be opened, the error goes to the caller as an exception.
        if (!QFile::exists(arquivo)) {
            CursorPadrao();
            ExibeMensagem(QStringLiteral("[Erro 2633] Erro na verificação de Permissão de Leitura e Escrita. O usuário "
                                         "logado não tem permissão para efetuar gravações em : [%1]. \r\n Verifique a "
                                         "permissão e tente novamente.")
                              .arg(arquivo),
                          mtError, {mbOK});
            return;
        }
        throw Exception(teste.errorString());
    }
    // EscreveTexto opens the same path again, so the trial handle is released first.
    teste.close();
    EscreveTexto(dtsTabelaMaster, arquivo, nullptr);
}

void TdmFuncoesGerais::GeraTextoRelatorios(TDataSet& dtsTabelaMaster, bool, bool PedeNomeArquivo) {
    const QString arquivo = ArquivoExportacao(Aplicacao->DirArquivosExportacao.isEmpty() || PedeNomeArquivo);
    if (arquivo.isEmpty()) {
        return AvisaSemArquivo();
    }
    // Set after the file name is settled, so the wait cursor does not cover that question;
    // EscreveTexto removes it before its final message.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    EscreveTexto(dtsTabelaMaster, arquivo, nullptr);
}

void TdmFuncoesGerais::AvisaSemArquivo() {
    CursorPadrao();
    ExibeMensagem(QStringLiteral("Campo requerido não informado. [%1]")
                      .arg(QStringLiteral("Diretorio/Nome do arquivo de exportação")),
                  mtWarning, {mbOK});
}

// Writes the master header, the detail header when there is a detail, and then each master row
// followed by its detail rows. Both datasets are left at their end.
void TdmFuncoesGerais::EscreveTexto(TDataSet& master, const QString& arquivo, TDataSet* detalhe) {
    QFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        CursorPadrao();
        throw Exception(saida.errorString());
    }
    // Header and rows use this same list, which keeps values under their names even though the
    // pick may be stored in another order.
    const QStringList camposMaster = CamposEscolhidos(master, CamposTabelaMaster);
    // The closing semicolon matches the one LinhaValores puts after each value. With no field
    // chosen the header is an empty line.
    Escreve(saida, camposMaster.join(QLatin1Char(';')) + (camposMaster.isEmpty() ? QString() : QStringLiteral(";")));
    QStringList camposDetalhe;
    master.First();
    if (detalhe) {
        // The master is already on its first row, so the loader can fill the detail from it before
        // the detail's fields are listed.
        if (vGetFuncaoCarregaTabelaDetalhe) {
            vGetFuncaoCarregaTabelaDetalhe();
        }
        camposDetalhe = CamposEscolhidos(*detalhe, CamposTabelaDetalhe);
        QString cabecalho;
        for (const QString& campo : camposDetalhe) {
            cabecalho += QLatin1Char(';') + campo;
        }
        Escreve(saida, cabecalho);
    }
    while (!master.Eof()) {
        Escreve(saida, LinhaValores(master, camposMaster));
        if (detalhe) {
            // Reloads the detail for the current master row. The detail is not rewound here, so
            // the loop below starts wherever the loader leaves it.
            if (vGetFuncaoCarregaTabelaDetalhe) {
                vGetFuncaoCarregaTabelaDetalhe();
            }
            while (!detalhe->Eof()) {
                Escreve(saida, LinhaValores(*detalhe, camposDetalhe));
                detalhe->Next();
            }
        }
        master.Next();
    }
    // Closed before the message, so the file is finished when the user is told about it.
    saida.close();
    CursorPadrao();
    ExibeMensagem(QStringLiteral("Arquivo Texto [%1] gerado.").arg(arquivo), mtInformation, {mbOK});
}

void TdmFuncoesGerais::ExportaFiltro(QWidget&, QWidget& PPai) {
    TClientDataSet& tabela = *cdsParametrosRel;
    tabela.Close();
    // Recreated on each call, so the table holds only the values of this form. PPai is only the
    // starting point: its own label is not read.
    tabela.CreateDataSet();
    TFiltroRelatorio(tabela).Percorre(PPai);
}

void TdmFuncoesGerais::GravaDatasetPlanilhaExcel(const QString& PWorkSheet, const QString& PCelula,
                                                 const QString& PValor, const QString& PAlinhamento, int PCor,
                                                 bool PNegrito, const QString& PNomeFonte, int PTamanhoFonte,
                                                 int PCorFonte, bool PBorda, bool PMerge,
                                                 const QString& PVersaoPlanilha) {
    TClientDataSet& planilha = *cdsPlanilhaExcel;
    // Adds one row per cell and clears nothing, so successive calls build up the sheet; the table
    // must be open before the first one.
    planilha.Append();
    planilha.FieldByName(QStringLiteral("WORKSHEET")).SetAsString(PWorkSheet);
    planilha.FieldByName(QStringLiteral("CELULA")).SetAsString(PCelula);
    planilha.FieldByName(QStringLiteral("VALOR")).SetAsString(PValor);
    planilha.FieldByName(QStringLiteral("ALINHAMENTO")).SetAsString(PAlinhamento);
    planilha.FieldByName(QStringLiteral("COR")).SetAsInteger(PCor);
    planilha.FieldByName(QStringLiteral("NEGRITO")).SetAsBoolean(PNegrito);
    planilha.FieldByName(QStringLiteral("NOME_FONTE")).SetAsString(PNomeFonte);
    planilha.FieldByName(QStringLiteral("TAMANHO_FONTE")).SetAsInteger(PTamanhoFonte);
    planilha.FieldByName(QStringLiteral("COR_FONTE")).SetAsInteger(PCorFonte);
    planilha.FieldByName(QStringLiteral("BORDA")).SetAsBoolean(PBorda);
    planilha.FieldByName(QStringLiteral("MERGE")).SetAsBoolean(PMerge);
    planilha.FieldByName(QStringLiteral("VERSAO_PLANILHA")).SetAsString(PVersaoPlanilha);
    try {
        planilha.Post();
    } catch (...) {
        // Abandons the refused row before passing the error on, so the next call does not find it
        // still pending.
        planilha.Cancel();
        throw;
    }
}

// Nothing moved gives no share: 0.00, where the division would have no value.
TdmFuncoesGerais::TTextosDetalhe TdmFuncoesGerais::GeraCamposParaTabelaDetalhe(double pQuantidadeMovto,
                                                                              double pQtdPecPecaDuasTributacoes,
                                                                              const TValoresDetalhe& v) {
    // Fixes the two quantities once, so each amount below is shared in the same proportion; the
    // two ICMS rates go through Taxa instead. With 10 moved and a part of 4, a base of 50 becomes
    // "20.00" while a rate of 18 stays "18.00".
    const auto parte = [&](double valor) { return Parte(valor, pQuantidadeMovto, pQtdPecPecaDuasTributacoes); };
    TTextosDetalhe t;
    t.pValorICMS_Outros_str = parte(v.pValorICMS_Outros);
    t.pAliqICMS_Outros_str = Taxa(v.pAliqICMS_Outros);
    t.pBaseICMS_Outros_str = parte(v.pBaseICMS_Outros);
    t.pOutros_str = parte(v.pOutros);
    t.pIsento_str = parte(v.pIsento);
    t.pValorICMS_str = parte(v.pValorICMS);
    t.pAliqICMS_str = Taxa(v.pAliqICMS);
    t.pBaseICMS_str = parte(v.pBaseICMS);
    t.pValorICMSRet_str = parte(v.pValorICMSRet);
    t.pBaseICMSRet_str = parte(v.pBaseICMSRet);
    t.pBasePis_Str = parte(v.pBasePis);
    t.pValorPis_str = parte(v.pValorPis);
    t.pBaseCofins_str = parte(v.pBaseCofins);
    t.pValorCofins_str = parte(v.pValorCofins);
    t.pCustoComICMSret_str = parte(v.pCustoComICMSret);
    t.pCustoSemICMSret_str = parte(v.pCustoSemICMSret);
    return t;
}
