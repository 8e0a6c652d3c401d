// The record picker driven over any query, the key texts of the chosen rows, the statements of
// the companies, branches and brands a user may pick, and the small choice dialog.

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/sql/QORUtilsSQLClausulas.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/functions/BuscaUmRegistro.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

namespace {

// Shows the rows of any query in a picker window and returns the ticked ones as key texts. A key
// of several fields is joined with this separator, and SeparaCamposChave and AgrupaCamposChave
// translate between that form and the caller's own separators. The Busca methods for companies,
// branches and brands only compose SQL, which the caller runs; their result depends on whether
// Restrito finds the user limited to menu rights. ApenasConfirmaMultiSelecaoRegistros must be
// called before SelecionaRegistros, which uses up its setting.
const QString kSeparadorChave = QStringLiteral("<|>");

// The key text of the picker's current row.
QString ChaveDaLinha(TDataSet& dados, const QStringList& campos) {
    QStringList valores;
    for (const QString& campo : campos) {
        valores << dados.FieldByName(campo).AsString();
    }
    return valores.join(kSeparadorChave);
}

// User 0 and users whose group is 0 see everything. For user 0 the group is not even looked up.
bool Restrito(TdmFuncoesGerais& funcoes, int PUsuario) {
    return PUsuario != 0 && funcoes.dmFuncoesGeraisServer->BuscaGrupo(PUsuario) != 0;
}

// Ends right after "USUARIO = ", so the user number must be the next thing appended. The select
// list before it may use the aliases GMU and GR.
const QString kMenuUsuario = QStringLiteral(
    "    from GER_USUARIO_MENU GMU       inner join GER_REVENDA GR on (GR.EMPRESA = GMU.EMPRESA                      "
    "         and  GR.REVENDA = GMU.REVENDA )   where GMU.USUARIO = ");

}  // namespace

// Applies to the next SelecionaRegistros only, which clears the flag before showing its window.
void TdmFuncoesGerais::ApenasConfirmaMultiSelecaoRegistros(const QString& ATextoJanela) {
    FApenasConfirmaMultiSelecaoRegistros = true;
    FTextoJanela = ATextoJanela.isEmpty() ? QStringLiteral("Confirme os dados") : ATextoJanela;
}

bool TdmFuncoesGerais::SelecionaRegistros(const QString& SqlString, const QString& CampoChave,
                                          const QString& TituloJanela, const QString& ListaTitulos,
                                          QStringList& SeleStList) {
    // Index 0 compares the entries of SeleStList with the first column of the query.
    return SelecionaRegistros(SqlString, CampoChave, TituloJanela, ListaTitulos, 0, SeleStList);
}

// Returns true only when the user confirms; on cancel SeleStList keeps its content and order. With
// a single key field, SeleIndex should point at the column named in CampoChave, since marks are
// matched by the one and results are read by the other.
bool TdmFuncoesGerais::SelecionaRegistros(const QString& SqlString, const QString& CampoChave,
                                          const QString& TituloJanela, const QString& ListaTitulos, int SeleIndex,
                                          QStringList& SeleStList) {
    TfrmBuscaUmRegistro janela;
    janela.setWindowTitle(TituloJanela);
    janela.SelecaoMultipla = true;
    QStringList titulos;
    QList<int> larguras;
    // Titles come as "title|width" pairs: "Nome|30;Cidade" gives the titles Nome and Cidade with
    // widths 30 and 0, where 0 leaves the column's width alone. Up to five characters are read as
    // the width.
    for (const QString& item : ListaTitulos.trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int barra = static_cast<int>(item.indexOf(QLatin1Char('|')));
        titulos << (barra < 0 ? item : item.left(barra));
        larguras << (barra < 0 ? 0 : StrToInt(item.mid(barra + 1, 5)));
    }
    const QStringList chaves = CampoChave.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    TSQLDataSet consulta;
    consulta.SetSQLConnection(dmConexao->SQLConnection);
    consulta.SetCommandText(SqlString);
    consulta.Open();
    // Columns without a title in the list take the query's own name, which also guarantees that
    // both lists reach FieldCount before they are indexed below. Surplus titles are ignored.
    for (int i = static_cast<int>(titulos.size()); i < consulta.FieldCount(); ++i) {
        titulos << consulta.Fields(i).DisplayName();
        larguras << 0;
    }
    for (int i = 0; i < consulta.FieldCount(); ++i) {
        const TField& campo = consulta.Fields(i);
        // Only text columns carry a size; the others are declared with 0. All columns must be
        // declared before CriaDataSet is called.
        const bool texto = campo.DataType() == ftString || campo.DataType() == ftWideString;
        janela.CriaCampos(titulos.at(i), campo.DataType(), texto ? campo.Size : 0);
    }
    janela.CriaDataSet();
    for (int i = 0; i < consulta.FieldCount(); ++i) {
        if (larguras.at(i) > 0) {
            // Position 0 in the picker's data set is not a query column, so column i of the query
            // sits at i + 1 here and in the copy below.
            janela.cdsConsRegistro->Fields(i + 1).DisplayWidth = larguras.at(i);
        }
    }
    // Works on a copy because binary_search needs sorted entries, while the caller's list must
    // keep its order in case of a cancel.
    QStringList marcados = SeleStList;
    std::sort(marcados.begin(), marcados.end());
    for (; !consulta.Eof(); consulta.Next()) {
        janela.cdsConsRegistro->Append();
        for (int i = 0; i < consulta.FieldCount(); ++i) {
            janela.cdsConsRegistro->Fields(i + 1).SetValue(consulta.Fields(i).Value());
        }
        // With two or more key fields the row's key is built exactly as the results are, for
        // example "1<|>2", so a list returned by one call marks the same rows in the next.
        const QString chave = chaves.size() < 2 ? consulta.Fields(SeleIndex).AsString()
                                                : ChaveDaLinha(*janela.cdsConsRegistro, chaves);
        janela.cdsConsRegistro->FieldByName(QStringLiteral("Sel"))
            .SetAsBoolean(std::binary_search(marcados.begin(), marcados.end(), chave));
        janela.cdsConsRegistro->Post();
    }
    consulta.Close();
    // Set after the rows are loaded, so they are sorted once; the results are later collected in
    // this order too.
    janela.cdsConsRegistro->SetIndexFieldNames(CampoChave);
    janela.cdsConsRegistro->First();
    // In confirmation mode all rows are marked and multiple selection is switched off, so
    // accepting the window returns the whole query.
    if (FApenasConfirmaMultiSelecaoRegistros) {
        for (; !janela.cdsConsRegistro->Eof(); janela.cdsConsRegistro->Next()) {
            janela.cdsConsRegistro->Edit();
            janela.cdsConsRegistro->FieldByName(QStringLiteral("Sel")).SetAsBoolean(true);
            janela.cdsConsRegistro->Post();
        }
        janela.cdsConsRegistro->First();
        janela.SelecaoMultipla = false;
        janela.setWindowTitle(FTextoJanela);
    }
    FApenasConfirmaMultiSelecaoRegistros = false;
    const bool confirmado = janela.Executa() == QDialog::Accepted;
    if (confirmado) {
        // Cleared only after confirmation and rebuilt from the marks, so earlier entries that the
        // query no longer returns disappear.
        SeleStList.clear();
        for (janela.cdsConsRegistro->First(); !janela.cdsConsRegistro->Eof(); janela.cdsConsRegistro->Next()) {
            if (janela.cdsConsRegistro->FieldByName(QStringLiteral("Sel")).AsBoolean()) {
                SeleStList << ChaveDaLinha(*janela.cdsConsRegistro, chaves);
            }
        }
    }
    // Called on both outcomes, and only after the marks have been read.
    janela.FinalizaSelecao();
    return confirmado;
}

// Turns "'1-2','3-4'" with "," and "-" into "1<|>2" and "3<|>4". The record separator must not be
// empty, because the loop advances by its length. A blank text gives an empty list, not a list
// with one empty record.
QStringList TdmFuncoesGerais::SeparaCamposChave(const QString& XStr, const QString& SeparadorRegistros,
                                                bool aspasSimples, const QString& SeparadorCampos) {
    QStringList registros;
    QString resto = XStr.trimmed();
    if (resto.isEmpty()) {
        return registros;
    }
    int posicao = static_cast<int>(resto.indexOf(SeparadorRegistros));
    while (posicao >= 0) {
        QString registro = resto.left(posicao);
        if (aspasSimples) {
            // With aspasSimples the first character is dropped without a test, so each record must
            // bring its own opening quote and the quotes must not be part of the separator.
            registro = registro.mid(1).remove(QLatin1Char('\''));
        }
        registros << registro.replace(SeparadorCampos, kSeparadorChave);
        resto = resto.mid(posicao + SeparadorRegistros.size());
        posicao = static_cast<int>(resto.indexOf(SeparadorRegistros));
    }
    // The last record has no separator after it and is handled outside the loop. Its quotes are
    // removed whatever aspasSimples says.
    registros << resto.replace(SeparadorCampos, kSeparadorChave).remove(QLatin1Char('\''));
    return registros;
}

// Reverse of SeparaCamposChave: "1<|>2" and "3<|>4" with ",", quotes and "-" give "'1-2','3-4'".
// An empty list gives an empty text without quotes.
QString TdmFuncoesGerais::AgrupaCamposChave(const QStringList& XStrs, const QString& separadorRegistros,
                                            bool entreAspas, const QString& separadorCampos) {
    if (XStrs.isEmpty()) {
        return QString();
    }
    QString texto = XStrs.join(separadorRegistros).replace(kSeparadorChave, separadorCampos);
    if (entreAspas) {
        texto = QLatin1Char('\'') +
                texto.replace(separadorRegistros, QLatin1Char('\'') + separadorRegistros + QLatin1Char('\'')) +
                QLatin1Char('\'');
    }
    return texto;
}

// Both variants return the same three columns in the same order, so the caller need not know which
// one it received. A limited user gets the branches in which GER_USUARIO_MENU gives him the menu.
QString TdmFuncoesGerais::BuscaEmpresaRevendaUsuario(int PMenu, int PUsuario) {
    if (!Restrito(*this, PUsuario)) {
        return QStringLiteral("select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA order by EMPRESA, REVENDA");
    }
    return QStringLiteral("select GR.EMPRESA, GR.REVENDA, GR.NOME_FANTASIA") + kMenuUsuario +
           QString::number(PUsuario) + QStringLiteral("    and GMU.MENU    = ") + QString::number(PMenu) +
           QStringLiteral(" order by GR.EMPRESA, GR.REVENDA");
}

// Narrows the list of BuscaEmpresaRevendaUsuario to branches where the user also has
// VISUALIZAR_VENDEDORES set to 'S'. Users without limits get the full list unchanged.
QString TdmFuncoesGerais::BuscaEmpresaRevendaUsuarioVendedorPadrao(int PMenu, int PUsuario) {
    if (!Restrito(*this, PUsuario)) {
        return BuscaEmpresaRevendaUsuario(PMenu, PUsuario);
    }
    return QStringLiteral("select GR.EMPRESA, GR.REVENDA, GR.NOME_FANTASIA") + kMenuUsuario +
           QString::number(PUsuario) + QStringLiteral("    and GMU.MENU    = ") + QString::number(PMenu) +
           QStringLiteral("    and  exists (Select REVENDA from GER_USUARIO_REVENDA                  where EMPRESA = "
                          "GR.EMPRESA                    and REVENDA = GR.REVENDA                    and USUARIO = ") +
           QString::number(PUsuario) +
           QStringLiteral("                    and VISUALIZAR_VENDEDORES = 'S') order by GR.EMPRESA, GR.REVENDA");
}

// Stays within the company held by Aplicacao, so the company column is left out of the result.
QString TdmFuncoesGerais::BuscaRevendaUsuario(int PMenu, int PUsuario) {
    const QString empresa = QString::number(Aplicacao->Empresa);
    if (!Restrito(*this, PUsuario)) {
        return QStringLiteral("select REVENDA, NOME_FANTASIA from GER_REVENDA    where EMPRESA = ") + empresa +
               QStringLiteral(" order by EMPRESA, REVENDA");
    }
    return QStringLiteral("select GR.REVENDA, GR.NOME_FANTASIA") + kMenuUsuario + QString::number(PUsuario) +
           QStringLiteral("    and GMU.MENU    = ") + QString::number(PMenu) + QStringLiteral("    and GR.EMPRESA = ") +
           empresa + QStringLiteral(" order by GR.EMPRESA, GR.REVENDA");
}

QString TdmFuncoesGerais::BuscaEmpresaUsuario(int PMenu, int PUsuario) {
    if (!Restrito(*this, PUsuario)) {
        // GER_REVENDA has a row per branch; distinct reduces these to one line per company, as
        // long as its branches share the same RAZAO_SOCIAL.
        return QStringLiteral("select distinct EMPRESA, RAZAO_SOCIAL from GER_REVENDA order by EMPRESA");
    }
    return QStringLiteral("select distinct GR.EMPRESA, RAZAO_SOCIAL") + kMenuUsuario + QString::number(PUsuario) +
           QStringLiteral("    and GMU.MENU    = ") + QString::number(PMenu) + QStringLiteral(" order by GR.EMPRESA");
}

QString TdmFuncoesGerais::BuscaMarcaUsuario(int PMenu, int PUsuario) {
    if (!Restrito(*this, PUsuario)) {
        return QStringLiteral("SELECT distinct GR.MARCA, M.NOME_MARCA   FROM GER_REVENDA GR inner join GER_MARCA M on  "
                              "(M.MARCA = GR.MARCA)  order by GR.MARCA");
    }
    // Uses the alias GUM and its own joins instead of kMenuUsuario, since the brand's name comes
    // from a third table. Several branches of one brand appear once.
    return QStringLiteral("SELECT distinct GR.MARCA, M.NOME_MARCA   FROM GER_USUARIO_MENU GUM  inner join GER_REVENDA "
                          "GR on (GR.EMPRESA = GUM.EMPRESA and                                GR.REVENDA = "
                          "GUM.REVENDA )  inner join GER_MARCA M on  (M.MARCA = GR.MARCA)   where GUM.USUARIO = ") +
           QString::number(PUsuario) + QStringLiteral("    and GUM.MENU    = ") + QString::number(PMenu) +
           QStringLiteral(" order by GR.MARCA");
}

// The caller runs the text: the brand goes in as a literal with its quotes doubled.
QString TdmFuncoesGerais::BuscaRevendaMarcaUsuario(int PMenu, int PUsuario, const QString& PMarca,
                                                   const QString& PSelecao) {
    // With "N" the user and menu are ignored, and PMarca goes to the clause builder for an "in"
    // test. The other branches compare it as a single brand.
    if (PSelecao == QLatin1String("N")) {
        return QStringLiteral("select EMPRESA, REVENDA, NOME_FANTASIA   from GER_REVENDA where ") +
               MontaClausulaLista(QStringLiteral("MARCA"), PMarca, QStringLiteral("in"), 995, true) +
               QStringLiteral(" order by EMPRESA, REVENDA");
    }
    if (Restrito(*this, PUsuario)) {
        return QStringLiteral("select GR.EMPRESA, GR.REVENDA, GR.NOME_FANTASIA    from GER_USUARIO_MENU GMU           "
                              "            inner join GER_REVENDA GR on (GR.EMPRESA = GMU.EMPRESA                     "
                              "                 and GR.REVENDA = GMU.REVENDA                                 and "
                              "GR.MARCA = ") +
               QuotedStr(PMarca) + QStringLiteral(")  where GMU.USUARIO = ") + QString::number(PUsuario) +
               QStringLiteral("    and GMU.MENU    = ") + QString::number(PMenu) +
               QStringLiteral(" order by GR.EMPRESA, GR.REVENDA");
    }
    return QStringLiteral("select EMPRESA, REVENDA, NOME_FANTASIA   from GER_REVENDA where MARCA = ") +
           QuotedStr(PMarca) + QStringLiteral(" order by EMPRESA, REVENDA");
}

bool TdmFuncoesGerais::InputComboBox(const QString& ACaption, const QString& APrompt, const QStringList& Lista,
                                     QString& Selecao) {
    // Without a screen nobody could close the window, so the call answers as if cancelled and
    // Selecao stays as it was.
    if (TDialogService::Instance().Mode() == TDialogMode::Headless) {
        return false;
    }
    QDialog dialogo;
    dialogo.setObjectName(QStringLiteral("frmInputComboBox"));
    dialogo.setWindowTitle(ACaption);
    // The widgets belong to the dialog, which destroys them when it leaves the stack; they must
    // not be deleted by hand.
    auto* rotulo = new QLabel(APrompt, &dialogo);
    rotulo->setWordWrap(true);
    auto* lista = new QComboBox(&dialogo);
    lista->setObjectName(QStringLiteral("cmbLista"));
    lista->addItems(Lista);
    // A value missing from the list gives index -1, so nothing is preselected, and confirming
    // without a choice returns an empty text.
    lista->setCurrentIndex(static_cast<int>(Lista.indexOf(Selecao)));
    auto* botoes = new QDialogButtonBox(&dialogo);
    botoes->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    auto* coluna = new QVBoxLayout(&dialogo);
    coluna->addWidget(rotulo);
    coluna->addWidget(lista);
    coluna->addSpacing(10);
    coluna->addWidget(botoes);
    // The width follows the font in use, about 45 average characters, rather than a fixed number
    // of pixels.
    const int largura = dialogo.fontMetrics().averageCharWidth() * 45;
    dialogo.setMinimumWidth(largura);
    if (dialogo.exec() != QDialog::Accepted) {
        return false;
    }
    Selecao = lista->currentText();
    return true;
}

// Fields count from 1, and a position outside the line gives an empty text. Every point is removed
// from the value, which suits thousands separators: field 2 of "A;1.234;C" is "1234". A decimal
// point would vanish the same way.
QString TdmFuncoesGerais::BuscaValorCampo(const QString& LinhaArq, const QString& Separador, int Campo) {
    // Empty fields are kept by the split, so the positions after them do not shift.
    const QStringList campos = LinhaArq.split(Separador);
    if (Campo < 1 || Campo > campos.size()) {
        return QString();
    }
    return QString(campos.at(Campo - 1)).remove(QLatin1Char('.'));
}
