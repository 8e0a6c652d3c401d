// Schedules of report filters: a panel saved to GER_AGENDAMENTO and put back, and its dates rolled
// to the day of the run by the period mode.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include "FuncoesGeraisNoBanco.h"
#include "controls/edits/DatePicker.h"
#include "controls/edits/MAEdit.h"
#include "core/utils/QORUtils.h"

namespace {

// Names a widget and returns the same pointer, so creating, naming and storing fit in one
// expression. The names matter, because the schedule stores each value under its control's name,
// as in edtCliente||77.
template <typename T>
T* Nome(T* w, const char* nome) {
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

TDateTime Dia(int ano, int mes, int dia) {
    return EncodeDate(ano, mes, dia);
}

// A report form: the filter panel holds every kind the schedule keeps, some inside a group box
// and a page control.
struct Relatorio {
    // Builds the controls in the order in which the saved text is expected to list them, so moving
    // a line here changes the text compared in EveryControlKindRoundTrips. The form owns all of
    // them through their parents.
    Relatorio() {
        form.setObjectName(QStringLiteral("frmRelVendas"));
        painel = Nome(new QFrame(&form), "pnlFiltro");
        edtCliente = Nome(new QLineEdit(painel), "edtCliente");
        chkAtivos = Nome(new QCheckBox(painel), "chkAtivos");
        auto* grupo = Nome(new QGroupBox(painel), "grpOpcoes");
        radAnalitico = Nome(new QRadioButton(grupo), "radAnalitico");
        Nome(new QLineEdit(grupo), "edtVendedor");  // the group is a container, not a radio group
        // Its only children are the three radio buttons, so position 2 among the children is also
        // button index 2, the value the schedule stores for the group.
        rgpOrdem = Nome(new QGroupBox(grupo), "rgpOrdem");
        for (int i = 0; i < 3; ++i) {
            new QRadioButton(rgpOrdem);
        }
        cmbTipo = Nome(new QComboBox(grupo), "cmbTipo");
        cmbTipo->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        auto* paginas = Nome(new QTabWidget(painel), "pgcFiltro");
        // Created without a parent because addTab takes it into the page control. The controls on
        // it are then found two levels below the panel.
        auto* pagina = Nome(new QWidget, "tsGeral");
        paginas->addTab(pagina, QStringLiteral("Geral"));
        spnDias = Nome(new QSpinBox(pagina), "spnDias");
        memObs = Nome(new QPlainTextEdit(pagina), "memObs");
        lstArquivos = Nome(new QListWidget(pagina), "lstArquivos");
        chkMarcas = Nome(new QListWidget(pagina), "chkMarcas");
        // Each item must be made checkable and given a state, since the schedule writes one entry
        // per item, such as chkMarcas[GM]||False. lstArquivos has no check marks and is saved as a
        // single entry of lines.
        for (const char* marca : {"GM", "KIA"}) {
            auto* item = new QListWidgetItem(QString::fromLatin1(marca), chkMarcas);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        // Two start and end pairs of different widget classes, so that saving, restoring and
        // rolling of dates are tried on both.
        dtpIniPeriodo = Nome(new TDatePicker(painel), "dtpIniPeriodo");
        dtpFimPeriodo = Nome(new TDatePicker(painel), "dtpFimPeriodo");
        edtIniEmissao = Nome(new QDateEdit(painel), "edtIniEmissao");
        edtFimEmissao = Nome(new QDateEdit(painel), "edtFimEmissao");
        edtMesAno = Nome(new TMesAnoEdit(painel), "edtMesAno");
        // A child of the form but not of the panel. It must be neither saved nor filled by a
        // restore.
        fora = Nome(new QLineEdit(&form), "edtFora");
    }
    QWidget form;
    QFrame* painel;
    QLineEdit* edtCliente;
    QCheckBox* chkAtivos;
    QRadioButton* radAnalitico;
    QGroupBox* rgpOrdem;
    QComboBox* cmbTipo;
    QSpinBox* spnDias;
    QPlainTextEdit* memObs;
    QListWidget* lstArquivos;
    QListWidget* chkMarcas;
    TDatePicker* dtpIniPeriodo;
    TDatePicker* dtpFimPeriodo;
    QDateEdit* edtIniEmissao;
    QDateEdit* edtFimEmissao;
    TMesAnoEdit* edtMesAno;
    QLineEdit* fora;
};

// Each test gets a fresh database fixture, the service object funcoes and one report form r. The
// tests save with GravaAgenda, read the stored text with Configuracao and put it back with
// RestauraAgenda.
class Agenda : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaGeral();
        CriaFuncoes();
    }
    // Reads the text stored for menu 500 and counter 2, the key these tests use. With no such row,
    // value(0) gives an empty text instead of failing.
    QString Configuracao() {
        return Linhas(QStringLiteral("select CONFIGURACAO from GER_AGENDAMENTO where MENU = 500 and CONTADOR = 2"))
            .value(0);
    }
    Relatorio r;
};

TEST_F(Agenda, PanelEntriesInComponentOrderAndNewScheduleDefaults) {
    // A panel on the stack with a parent works because it is destroyed when the body ends, before
    // the fixture's form. It then leaves the form's list of children and is not deleted twice.
    QFrame painel(&r.form);
    painel.setObjectName(QStringLiteral("pnlSimples"));
    Nome(new QLineEdit(QStringLiteral("123"), &painel), "edtCliente");
    Nome(new QCheckBox(&painel), "chkAtivos")->setChecked(true);
    // The counter 2 comes before the menu 500 in the call, the reverse of the order in the
    // queries.
    funcoes->GravaAgenda(r.form, painel, true, 2, 500, QStringLiteral("btnGerar"));
    EXPECT_EQ(Linhas(QStringLiteral("select FORMULARIO, CONFIGURACAO, PANEL, BOTAO, EMPRESA, REVENDA, USUARIO, "
                                    "SITUACAO, FREQUENCIA, DIA_GERACAO, DIRETORIO, PERIODO from GER_AGENDAMENTO")),
              QStringList({"frmRelVendas|edtCliente||123;;chkAtivos||True;;|pnlSimples|btnGerar|1|1|7|A|M|1|C:\\|AU"}));
    // What the schedule editor set stays; the panel text follows the panel.
    Executa(QStringLiteral("update GER_AGENDAMENTO set FREQUENCIA = 'D', DIRETORIO = '/rel', PERIODO = 'ME'"));
    // A second save under the same key updates the row. PANEL changes to pnlFiltro, while the
    // frequency, folder and period set just above must survive.
    funcoes->GravaAgenda(r.form, *r.painel, true, 2, 500, QStringLiteral("btnGerar"));
    EXPECT_EQ(Linhas(QStringLiteral("select FREQUENCIA, DIRETORIO, PERIODO, PANEL from GER_AGENDAMENTO")),
              QStringList({"D|/rel|ME|pnlFiltro"}));
    // With false the call removes the schedule instead of saving it, and no button name is needed.
    funcoes->GravaAgenda(r.form, *r.painel, false, 2, 500, QString());
    EXPECT_TRUE(Linhas(QStringLiteral("select MENU from GER_AGENDAMENTO")).isEmpty());
}

TEST_F(Agenda, EveryControlKindRoundTrips) {
    // The values set here differ from what a new form shows, so a control that the restore skips
    // cannot pass by chance.
    r.edtCliente->setText(QStringLiteral("77"));
    r.chkAtivos->setChecked(true);
    r.radAnalitico->setChecked(true);
    qobject_cast<QRadioButton*>(r.rgpOrdem->children().at(2))->setChecked(true);
    r.cmbTipo->setCurrentIndex(1);
    r.spnDias->setValue(15);
    r.memObs->setPlainText(QStringLiteral("linha 1\nlinha 2"));
    r.lstArquivos->addItems({QStringLiteral("a.xml"), QStringLiteral("b.xml")});
    r.chkMarcas->item(1)->setCheckState(Qt::Checked);
    r.dtpIniPeriodo->SetDate(Dia(2026, 3, 1));
    r.dtpFimPeriodo->SetDate(Dia(2026, 3, 31));
    r.edtIniEmissao->setDate(QDate(2026, 2, 1));
    // The form is never shown, so no control counts as visible on screen. What sets this date
    // apart is that it was hidden itself, and it alone is missing from the saved text.
    r.edtFimEmissao->setHidden(true);
    r.edtMesAno->SetText(QStringLiteral("03/2026"));
    r.fora->setText(QStringLiteral("fora do painel"));
    funcoes->GravaAgenda(r.form, *r.painel, true, 2, 500, QStringLiteral("btnGerar"));
    // An entry is name||value;; and dates are written day first. The list ends each item with CR
    // LF, while the memo keeps its own line feed. An empty edit still gets its entry, as
    // edtVendedor does.
    EXPECT_EQ(Configuracao(),
              "edtCliente||77;;chkAtivos||True;;radAnalitico||True;;edtVendedor||;;rgpOrdem||2;;cmbTipo||1;;spnDias||15;;"
              "memObs||linha 1\nlinha 2;;lstArquivos||a.xml\r\nb.xml\r\n;;chkMarcas[GM]||False;;"
              "chkMarcas[KIA]||True;;dtpIniPeriodo||01/03/2026;;dtpFimPeriodo||31/03/2026;;"
              "edtIniEmissao||01/02/2026;;edtMesAno||03/2026;;");

    Relatorio outro;
    // The saved text has no entry for this date, so it gets a value of its own first. Finding
    // 05/05/2020 after the restore proves that it was left alone.
    outro.edtFimEmissao->setDate(QDate(2020, 5, 5));
    // The process number is stored in the schedule row and not in the panel text. The restore
    // hands it on through Aplicacao->ProcessoAgenda.
    Executa(QStringLiteral("update GER_AGENDAMENTO set PROCESSO = 31"));
    funcoes->RestauraAgenda(outro.form, *outro.painel, 2, 500);
    EXPECT_EQ(Aplicacao->ProcessoAgenda, 31);
    EXPECT_EQ(outro.edtCliente->text(), "77");
    EXPECT_TRUE(outro.chkAtivos->isChecked());
    EXPECT_TRUE(outro.radAnalitico->isChecked());
    EXPECT_TRUE(qobject_cast<QRadioButton*>(outro.rgpOrdem->children().at(2))->isChecked());
    EXPECT_EQ(outro.cmbTipo->currentIndex(), 1);
    EXPECT_EQ(outro.spnDias->value(), 15);
    EXPECT_EQ(outro.memObs->toPlainText(), "linha 1\nlinha 2");
    EXPECT_EQ(outro.lstArquivos->count(), 2);
    EXPECT_EQ(outro.chkMarcas->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(outro.dtpFimPeriodo->Date(), Dia(2026, 3, 31));
    EXPECT_EQ(outro.edtIniEmissao->date(), QDate(2026, 2, 1));
    EXPECT_EQ(outro.edtFimEmissao->date(), QDate(2020, 5, 5)) << "a hidden date is not kept";
    EXPECT_EQ(outro.edtMesAno->Text(), "03/2026");
    EXPECT_TRUE(outro.fora->text().isEmpty());
}

// A value that does not convert used to stop the restore, and the unattended run with it.
TEST_F(Agenda, ValueThatDoesNotConvertKeepsItsControlAndTheRestGoesOn) {
    // The bad values x and ontem are each followed by a good entry, so the test sees that the
    // restore goes on after both. The row gives no PROCESSO, and the restore then reports -1.
    Executa(QStringLiteral("insert into GER_AGENDAMENTO (MENU, CONTADOR, CONFIGURACAO) values (500, 2, "
                           "'cmbTipo||x;;spnDias||9;;dtpIniPeriodo||ontem;;edtCliente||5;;')"));
    // Index 2 and the date read below are what the two controls must still hold, so a failed
    // conversion may not reset them to a default.
    r.cmbTipo->setCurrentIndex(2);
    const TDateTime antes = r.dtpIniPeriodo->Date();
    funcoes->RestauraAgenda(r.form, *r.painel, 2, 500);
    EXPECT_EQ(Aplicacao->ProcessoAgenda, -1);
    EXPECT_EQ(r.cmbTipo->currentIndex(), 2);
    EXPECT_EQ(r.spnDias->value(), 9);
    EXPECT_EQ(r.dtpIniPeriodo->Date(), antes);
    EXPECT_EQ(r.edtCliente->text(), "5");
}

TEST_F(Agenda, DatesRollByThePeriodMode) {
    // Read once so that all the cases are built from the same day. AtualizaDatas is given only the
    // date of the last run and finds the current day itself.
    const TDateTime hoje = Date();
    struct Caso {
        const char* tipo;
        TDateTime ultima, inicio, fim;
        TDateTime inicioEsperado, fimEsperado;
    };
    // Two months back, despite the name, so the ME case has to cross more than one month boundary.
    const TDateTime mesPassado = SomaMes(-2, hoje);
    // AU moves both dates by the days since the last run: 5 days turn hoje - 14 into hoje - 9. ME
    // moves to the current month, or changes nothing if the last run was in it. AC moves only the
    // end, from 10 to 15 January. AD does the same, but 30/12/2023 plus 5 enters 2024 and takes
    // the start to 01/01/2024. MD moves 01/03/2023 by 40 days to 10/04 and starts on 01/04. A last
    // run of 0 changes nothing.
    const Caso casos[] = {
        {"AU", hoje - 5, hoje - 14, hoje - 5, hoje - 9, hoje},
        {"ME", mesPassado, PrimeiroDiaMes(mesPassado), UltimoDiaTdt(mesPassado), PrimeiroDiaMes(hoje),
         UltimoDiaTdt(hoje)},
        {"ME", hoje, hoje - 3, hoje, hoje - 3, hoje},
        {"AC", hoje - 5, Dia(2026, 1, 1), Dia(2026, 1, 10), Dia(2026, 1, 1), Dia(2026, 1, 15)},
        {"AD", hoje - 5, Dia(2023, 1, 1), Dia(2023, 12, 30), Dia(2024, 1, 1), Dia(2024, 1, 4)},
        {"AD", hoje - 5, Dia(2023, 1, 1), Dia(2023, 6, 10), Dia(2023, 1, 1), Dia(2023, 6, 15)},
        {"MD", hoje - 40, Dia(2023, 3, 1), Dia(2023, 3, 1), Dia(2023, 4, 1), Dia(2023, 4, 10)},
        {"AU", 0, Dia(2023, 1, 1), Dia(2023, 1, 2), Dia(2023, 1, 1), Dia(2023, 1, 2)},
    };
    for (const Caso& c : casos) {
        // A new form for each case, so no date rolled by the case before is left in it.
        Relatorio f;
        f.dtpIniPeriodo->SetDate(c.inicio);
        f.dtpFimPeriodo->SetDate(c.fim);
        f.edtIniEmissao->setDate(DateTimeToQDateTime(c.inicio).date());
        f.edtFimEmissao->setDate(DateTimeToQDateTime(c.fim).date());
        funcoes->AtualizaDatas(f.form, *f.painel, QString::fromLatin1(c.tipo), c.ultima);
        // The end date joins the label because a mode such as AD occurs more than once.
        const std::string caso = std::string(c.tipo) + " " + DateToStr(c.fim).toStdString();
        // Compared as date text, so a time of day within the value makes no difference.
        EXPECT_EQ(DateToStr(f.dtpIniPeriodo->Date()), DateToStr(c.inicioEsperado)) << caso;
        EXPECT_EQ(DateToStr(f.dtpFimPeriodo->Date()), DateToStr(c.fimEsperado)) << caso;
        EXPECT_EQ(f.edtIniEmissao->date(), DateTimeToQDateTime(c.inicioEsperado).date()) << caso;
        EXPECT_EQ(f.edtFimEmissao->date(), DateTimeToQDateTime(c.fimEsperado).date()) << caso;
    }
}

}  // namespace
