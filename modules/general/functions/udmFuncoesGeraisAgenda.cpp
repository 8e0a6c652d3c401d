// Schedules of report filters: the values of a form's filter panel saved as "name||value;;" text
// in GER_AGENDAMENTO and put back by the scheduled run, and the panel's dates rolled forward to
// the day of the run.

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

#include "controls/edits/DatePicker.h"
#include "controls/edits/EditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "controls/edits/MAEdit.h"
#include "controls/forms/PercorrePainel.h"
#include "controls/edits/RadioGroup.h"
#include "core/utils/QORUtils.h"
#include "core/utils/QORUtilsArquivos.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

namespace {

// Shared tail of the select and delete statements on a schedule; the leading space lets it be
// appended straight after the column list or the word delete. Its two parameters are the ones
// ChaveAgenda binds.
const QString kChaveAgenda = QStringLiteral(" from GER_AGENDAMENTO where MENU = :MENU and CONTADOR = :CONTADOR");

TValoresSQL ChaveAgenda(int Menu, int Contador) {
    TValoresSQL chave;
    chave.Inteiro(QStringLiteral("MENU"), Menu).Inteiro(QStringLiteral("CONTADOR"), Contador);
    return chave;
}

// RestauraControleAgenda compares against the exact text "True", so anything else in an entry
// restores as unchecked.
QString Booleano(bool valor) {
    return valor ? QStringLiteral("True") : QStringLiteral("False");
}

// Each item is followed by a line break, the last one included: items A and B give "A\r\nB\r\n".
// The restore relies on that and drops one empty piece after splitting.
QString TextoLinhas(const QListWidget& lista) {
    QString itens;
    for (int i = 0; i < lista.count(); ++i) {
        itens += lista.item(i)->text() + QStringLiteral("\r\n");
    }
    return itens;
}

// The entries of one control, by its kind; a kind the schedule does not keep gives none.
void SalvaControle(const QWidget& w, QString& Config) {
    // The first cast that succeeds decides the format, so a class has to be tested before any base
    // class it shares with a later branch. The entry's key is the object name, which ties a saved
    // schedule to the names in the form: renaming a control orphans its entry.
    const QString nome = w.objectName();
    if (auto* d = qobject_cast<const QDateEdit*>(&w)) {
        // An empty or hidden date writes no entry, and the restore then leaves that control as it
        // finds it. isHidden reads the widget's own flag, so a date that is merely out of sight
        // because its parent is hidden is still saved.
        if (!d->text().isEmpty() && !d->isHidden()) {
            AcrescentaEntrada(Config, nome, TextoData(d->dateTime()));
        }
    } else if (auto* m = qobject_cast<const TMesAnoEdit*>(&w)) {
        if (!m->Text().isEmpty() && !m->isHidden()) {
            AcrescentaEntrada(Config, nome, m->Text());
        }
    } else if (auto* e = qobject_cast<const QLineEdit*>(&w)) {
        AcrescentaEntrada(Config, nome, e->text());
    } else if (auto* t = qobject_cast<const QPlainTextEdit*>(&w)) {
        AcrescentaEntrada(Config, nome, t->toPlainText());
    } else if (auto* t = qobject_cast<const QTextEdit*>(&w)) {
        AcrescentaEntrada(Config, nome, t->toPlainText());
    } else if (auto* b = qobject_cast<const QRadioButton*>(&w)) {
        AcrescentaEntrada(Config, nome, Booleano(b->isChecked()));
    } else if (auto* b = qobject_cast<const QCheckBox*>(&w)) {
        AcrescentaEntrada(Config, nome, Booleano(b->isChecked()));
    } else if (auto* s = qobject_cast<const TEditSelRegistro*>(&w)) {
        AcrescentaEntrada(Config, nome, s->Text());
    } else if (auto* r = qobject_cast<const TRadioGroup*>(&w)) {
        AcrescentaEntrada(Config, nome, QString::number(r->ItemIndex()));
    } else if (EhGrupoRadio(w)) {
        AcrescentaEntrada(Config, nome, QString::number(IndiceRadio(w)));
    } else if (auto* c = qobject_cast<const QComboBox*>(&w)) {
        AcrescentaEntrada(Config, nome, QString::number(c->currentIndex()));
    } else if (auto* s = qobject_cast<const QSpinBox*>(&w)) {
        AcrescentaEntrada(Config, nome, QString::number(s->value()));
    } else if (auto* l = qobject_cast<const QListWidget*>(&w); l && EhListaMarcavel(*l)) {
        // A checkable list writes one entry per item, keyed by the item's text, such as lista[Item
        // A] with True. The state therefore follows the text and not the row, and survives a
        // change in the order of the items.
        for (int i = 0; i < l->count(); ++i) {
            AcrescentaEntrada(Config, nome + QStringLiteral("[") + l->item(i)->text() + QStringLiteral("]"),
                              Booleano(l->item(i)->checkState() == Qt::Checked));
        }
    } else if (auto* p = qobject_cast<const TDatePicker*>(&w)) {
        AcrescentaEntrada(Config, nome, TextoData(DateTimeToQDateTime(p->Date())));
    } else if (auto* l = qobject_cast<const QListWidget*>(&w)) {
        AcrescentaEntrada(Config, nome, TextoLinhas(*l));
    }
}

// Counterpart of SalvaControle: the same keys and value formats are read here, so a change to one
// needs the matching change in the other.
void RestauraControleAgenda(QWidget& w, const QString& Config) {
    const QString nome = w.objectName();
    QString valor;
    // Checkable lists come before the lookup by plain name because their entries exist only under
    // the bracketed keys. An item without an entry, for instance one added after the schedule was
    // saved, keeps its current check state.
    if (auto* l = qobject_cast<QListWidget*>(&w); l && EhListaMarcavel(*l)) {
        for (int i = 0; i < l->count(); ++i) {
            if (ValorEntrada(Config, nome + QStringLiteral("[") + l->item(i)->text() + QStringLiteral("]"), valor)) {
                l->item(i)->setCheckState(valor == QLatin1String("True") ? Qt::Checked : Qt::Unchecked);
            }
        }
        return;
    }
    // No entry means the control was not saved, so its present value stays.
    if (!ValorEntrada(Config, nome, valor)) {
        return;
    }
    if (auto* d = qobject_cast<QDateEdit*>(&w)) {
        d->setDateTime(LeData(valor));
    } else if (auto* m = qobject_cast<TMesAnoEdit*>(&w)) {
        m->SetText(valor);
    } else if (auto* n = qobject_cast<TEditNumero*>(&w)) {
        n->SetText(valor);
    } else if (auto* e = qobject_cast<QLineEdit*>(&w)) {
        e->setText(valor);
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(&w)) {
        t->setPlainText(valor);
    } else if (auto* t = qobject_cast<QTextEdit*>(&w)) {
        t->setPlainText(valor);
    } else if (auto* b = qobject_cast<QRadioButton*>(&w)) {
        b->setChecked(valor == QLatin1String("True"));
    } else if (auto* b = qobject_cast<QCheckBox*>(&w)) {
        b->setChecked(valor == QLatin1String("True"));
    } else if (auto* s = qobject_cast<TEditSelRegistro*>(&w)) {
        s->SetText(valor);
    } else if (auto* r = qobject_cast<TRadioGroup*>(&w)) {
        // The conversion runs before the setter is called, so an exception from it leaves the
        // selection unchanged; RestauraValoresFiltro catches it for this one control.
        r->SetItemIndex(StrToInt(valor));
    } else if (EhGrupoRadio(w)) {
        MarcaRadio(w, StrToInt(valor));
    } else if (auto* c = qobject_cast<QComboBox*>(&w)) {
        c->setCurrentIndex(StrToInt(valor));
    } else if (auto* s = qobject_cast<QSpinBox*>(&w)) {
        s->setValue(StrToInt(valor));
    } else if (auto* p = qobject_cast<TDatePicker*>(&w)) {
        p->SetDate(QDateTimeToDateTime(LeData(valor)));
    } else if (auto* l = qobject_cast<QListWidget*>(&w)) {
        // "A\r\nB\r\n" splits into A, B and an empty piece, which is dropped. Only one piece goes,
        // so a genuine empty item at the end of the list is kept, and an empty value gives an
        // empty list.
        QStringList linhas = valor.split(QStringLiteral("\r\n"));
        if (!linhas.isEmpty() && linhas.last().isEmpty()) {
            linhas.removeLast();
        }
        l->clear();
        l->addItems(linhas);
    }
}

// The date of a date picker or of a date edit; 0 for any other control.
TDateTime DataDoControle(const QWidget& w) {
    if (auto* p = qobject_cast<const TDatePicker*>(&w)) {
        return p->Date();
    }
    if (auto* d = qobject_cast<const QDateEdit*>(&w)) {
        return QDateTimeToDateTime(d->dateTime());
    }
    return 0;
}

void DefineData(QWidget& w, TDateTime data) {
    if (auto* p = qobject_cast<TDatePicker*>(&w)) {
        p->SetDate(data);
    } else if (auto* d = qobject_cast<QDateEdit*>(&w)) {
        d->setDateTime(DateTimeToQDateTime(data));
    }
}

// The year counts too: January of one year and January of the next are different months here.
bool MesAnoIguais(TDateTime a, TDateTime b) {
    return Mes(a) == Mes(b) && Ano(a) == Ano(b);
}

// The start date of a period by the mode, given its end control's date before the roll.
void RolaInicio(QWidget& controle, const QString& Tipo, TDateTime DataAnt, TDateTime hoje, double dias,
                const QWidget* parceiro) {
    const TDateTime data = DataDoControle(controle);
    // ME looks only at the month of the last run against today's, not at the partner. With DataAnt
    // on 10 March and today on 10 April, a start of 1 March becomes 1 April; a second run in the
    // same month changes nothing.
    if (Tipo == QLatin1String("ME")) {
        if (!MesAnoIguais(hoje, DataAnt)) {
            DefineData(controle, PrimeiroDiaMes(SomaMes(DifMes(DataAnt, hoje), data)));
        }
        return;
    }
    // The remaining modes need the partner's end date, so a start without one stays put. AC also
    // stops here: its start is fixed while RolaFim advances the end, and the period grows.
    if (!parceiro || (Tipo != QLatin1String("MD") && Tipo != QLatin1String("AM") && Tipo != QLatin1String("AD"))) {
        return;
    }
    // This must be the end date before RolaFim has moved it; fimRolado works out in advance where
    // the elapsed days take it.
    const TDateTime fim = DataDoControle(*parceiro);
    const TDateTime fimRolado = fim + dias;
    // The start moves only when the end crosses into another month. An end of 28 March with 7
    // elapsed days reaches 4 April, so the start moves; with 2 days it reaches 30 March and the
    // start stays.
    if (Tipo == QLatin1String("MD")) {
        if (Mes(fimRolado) != Mes(fim)) {
            DefineData(controle, PrimeiroDiaMes(SomaMes(DifMes(fim, fimRolado), data)));
        }
    } else if (Tipo == QLatin1String("AM")) {
        // The test uses the month end that the rolled date falls in. An end of 31 December 2024
        // with 31 elapsed days gives 31 January 2025, so a start of 1 January 2024 becomes 1
        // January 2025.
        if (Ano(UltimoDiaTdt(SomaMes(DifMes(fim, fimRolado), fim))) != Ano(fim)) {
            DefineData(controle, SomaAno(1, data));
        }
    } else if (Ano(fimRolado) != Ano(fim)) {
        DefineData(controle, SomaAno(1, data));
    }
}

void RolaFim(QWidget& controle, const QString& Tipo, TDateTime DataAnt, TDateTime hoje, double dias) {
    const TDateTime data = DataDoControle(controle);
    // The result is snapped to the month's last day because adding months keeps the day number: 28
    // February plus one month is 28 March, and the end has to be 31 March.
    if (Tipo == QLatin1String("ME") || Tipo == QLatin1String("AM")) {
        if (!MesAnoIguais(hoje, DataAnt)) {
            DefineData(controle, UltimoDiaTdt(SomaMes(DifMes(DataAnt, hoje), data)));
        }
    } else if (Tipo == QLatin1String("MD") || Tipo == QLatin1String("AD") || Tipo == QLatin1String("AC")) {
        // These modes advance the end by the exact days elapsed since DataAnt, with no month
        // rounding.
        DefineData(controle, data + dias);
    }
}

}  // namespace

// Entries are added to whatever Config already holds, so the caller empties it first, as
// GravaAgenda does.
void TdmFuncoesGerais::SalvaValoresFiltro(QWidget& PForm, QWidget& PPai) {
    Q_UNUSED(PForm);
    PercorrePainel(PPai, [this](QWidget& controle) { SalvaControle(controle, Config); });
}

// Reads Config, which has to be loaded beforehand; RestauraAgenda does so from the schedule's row.
void TdmFuncoesGerais::RestauraValoresFiltro(QWidget& PForm, QWidget& PPai) {
    Q_UNUSED(PForm);
    PercorrePainel(PPai, [this](QWidget& controle) {
        // A value that does not convert leaves its control as it was: the rest of the panel still
        // gets the schedule's values, as an unattended run needs them.
        try {
            RestauraControleAgenda(controle, Config);
        } catch (const std::exception&) {
            GravaLogArquivo(TDialogService::Instance().HeadlessLogFile(),
                            QStringLiteral("Valor agendado inválido para o campo ") + controle.objectName());
        }
    });
}

// With PGravar false the schedule is removed, if there is one; with true it is created or
// overwritten from the panel's current values.
void TdmFuncoesGerais::GravaAgenda(QWidget& PForm, QWidget& PPai, bool PGravar, int Contador, int Menu,
                                   const QString& Botao) {
    const TValoresSQL chave = ChaveAgenda(Menu, Contador);
    // Only the presence of a row matters here; it decides both the delete and the insert below.
    const QVariantList linha = PrimeiraLinhaSQL(QStringLiteral("select FREQUENCIA") + kChaveAgenda, chave.Params);
    if (!PGravar) {
        if (!linha.isEmpty()) {
            ExecutaSQL(QStringLiteral("delete") + kChaveAgenda, chave.Params);
        }
        return;
    }
    Config.clear();
    SalvaValoresFiltro(PForm, PPai);
    // Starts from the key because the update's where clause needs MENU and CONTADOR as well; chave
    // itself keeps just those two for the insert.
    TValoresSQL valores = chave;
    valores.Texto(QStringLiteral("FORMULARIO"), PForm.objectName())
        .Texto(QStringLiteral("CONFIGURACAO"), Config)
        .Texto(QStringLiteral("PANEL"), PPai.objectName())
        .Texto(QStringLiteral("BOTAO"), Botao)
        .Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa)
        .Inteiro(QStringLiteral("REVENDA"), Aplicacao->Revenda)
        .Inteiro(QStringLiteral("USUARIO"), Aplicacao->Usuario)
        .Texto(QStringLiteral("PROGRAMA"), QFileInfo(QCoreApplication::applicationFilePath()).fileName())
        .Data(QStringLiteral("HORA"), Time());
    // A new row gets only its key, and the update that follows fills the rest, so new and existing
    // schedules go through one statement.
    if (linha.isEmpty()) {
        ExecutaSQL(QStringLiteral("insert into GER_AGENDAMENTO (MENU, CONTADOR) values (:MENU, :CONTADOR)"),
                   chave.Params);
    }
    // The editor's frequency, day, hour, folder and period stay once the schedule has them.
    ExecutaSQL(QStringLiteral("update GER_AGENDAMENTO set DIA_GERACAO = case when FREQUENCIA is null then '1' else "
                              "DIA_GERACAO end, HORA_GERACAO = case when FREQUENCIA is null then :HORA else "
                              "HORA_GERACAO end, DIRETORIO = case when FREQUENCIA is null then 'C:\\' else DIRETORIO "
                              "end, PERIODO = case when FREQUENCIA is null then 'AU' else PERIODO end, FREQUENCIA = "
                              "coalesce(FREQUENCIA, 'M'), FORMULARIO = :FORMULARIO, CONFIGURACAO = :CONFIGURACAO, "
                              "PANEL = :PANEL, BOTAO = :BOTAO, EMPRESA = :EMPRESA, REVENDA = :REVENDA, USUARIO = "
                              ":USUARIO, SITUACAO = 'A', PROGRAMA = :PROGRAMA where MENU = :MENU and CONTADOR = "
                              ":CONTADOR"),
               valores.Params);
}

void TdmFuncoesGerais::RestauraAgenda(QWidget& PForm, QWidget& PPai, int Contador, int Menu) {
    const QVariantList linha =
        PrimeiraLinhaSQL(QStringLiteral("select PROCESSO, CONFIGURACAO") + kChaveAgenda, ChaveAgenda(Menu, Contador).Params);
    // Without a schedule, Config, ProcessoAgenda and the panel all stay untouched.
    if (linha.isEmpty()) {
        return;
    }
    Config = linha.at(1).toString();
    // A null PROCESSO becomes -1, since toInt on a null would give 0 and look like a real number.
    Aplicacao->ProcessoAgenda = linha.at(0).isNull() ? -1 : linha.at(0).toInt();
    RestauraValoresFiltro(PForm, PPai);
}

// Starts roll in a first pass and ends in a second, because RolaInicio calculates from its
// partner's old end date. Containers are handled by recursion with the same mode and DataAnt.
void TdmFuncoesGerais::AtualizaDatas(QWidget& PForm, QWidget& PPai, const QString& Tipo, TDateTime DataAnt) {
    // Zero or less means there is no previous date to measure from, so nothing rolls.
    if (DataAnt <= 0) {
        return;
    }
    const TDateTime hoje = ::Date();
    const double dias = hoje - DataAnt;
    const QList<QWidget*> controles = FilhosPainel(PPai);
    // DataDoControle gives 0 for controls that hold no date, so this one test filters those out
    // along with unset dates.
    auto dataPositiva = [](const QWidget& w) { return DataDoControle(w) > 0; };
    for (QWidget* controle : controles) {
        const QString nome = controle->objectName();
        if (dataPositiva(*controle)) {
            // AU shifts every date by the same number of days whatever its name: last run on 1
            // March and today on 8 March move each one by 7.
            if (Tipo == QLatin1String("AU")) {
                DefineData(*controle, DataDoControle(*controle) + dias);
            } else if (nome.toUpper().contains(QLatin1String("INI"))) {
                // The partner's name comes from replacing the first "Ini" with "Fim", so
                // edtDataIni looks for edtDataFim. The filter above ignores case but this
                // replacement does not: a name with INI in capitals has no partner and rolls only
                // under ME.
                QString parceiro = nome;
                const int ini = parceiro.indexOf(QLatin1String("Ini"));
                if (ini >= 0) {
                    parceiro.replace(ini, 3, QStringLiteral("Fim"));
                }
                // The search covers the whole form, so the end control need not sit in the same
                // container as the start.
                const QWidget* fim = ini >= 0 ? PForm.findChild<QWidget*>(parceiro) : nullptr;
                RolaInicio(*controle, Tipo, DataAnt, hoje, dias, fim);
            }
        }
        // A nested container finishes both of its own passes before the outer loop goes on.
        if (EhContainerPainel(*controle)) {
            AtualizaDatas(PForm, *controle, Tipo, DataAnt);
        }
    }
    // The first pass has already moved the end dates under AU.
    if (Tipo == QLatin1String("AU")) {
        return;
    }
    for (QWidget* controle : controles) {
        if (dataPositiva(*controle) && controle->objectName().toUpper().contains(QLatin1String("FIM"))) {
            RolaFim(*controle, Tipo, DataAnt, hoje, dias);
        }
    }
}
