/*
 * Turns the state of the option controls inside a container into text and puts it back. Both
 * public functions walk the container through PercorrePainel and hand the controls it visits to
 * one function per direction, which tells the kinds apart by cast. The two directions must stay in
 * step: a key or value format changed in GravaControle needs the same change in RestauraControle,
 * or text already saved is no longer understood. Keys are object names, so a renamed control loses
 * its saved value.
 */
#include "app/uDefaultTela.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

#include "controls/edits/DatePicker.h"
#include "controls/edits/EditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "controls/forms/PercorrePainel.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"

namespace {

// The tests are separate ifs, so a control's entry comes from whichever cast fits its class. Combo
// boxes and radio groups are saved by position and not by caption, so reordering their items
// changes what an old text selects.
void GravaControle(const QWidget& w, QString& Config) {
    const QString nome = w.objectName();
    if (auto* e = qobject_cast<const QLineEdit*>(&w)) {
        AcrescentaEntrada(Config, nome, e->text());
    }
    if (auto* m = qobject_cast<const QPlainTextEdit*>(&w)) {
        AcrescentaEntrada(Config, nome, m->toPlainText());
    }
    if (auto* m = qobject_cast<const QTextEdit*>(&w)) {
        AcrescentaEntrada(Config, nome, m->toPlainText());
    }
    if (EhGrupoRadio(w)) {
        AcrescentaEntrada(Config, nome, QString::number(IndiceRadio(w)));
    }
    if (auto* c = qobject_cast<const QComboBox*>(&w)) {
        AcrescentaEntrada(Config, nome, QString::number(c->currentIndex()));
    }
    if (auto* c = qobject_cast<const QCheckBox*>(&w)) {
        AcrescentaEntrada(Config, nome, c->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    }
    if (auto* s = qobject_cast<const QSpinBox*>(&w)) {
        AcrescentaEntrada(Config, nome, QString::number(s->value()));
    }
    auto* lista = qobject_cast<const QListWidget*>(&w);
    if (lista && EhListaMarcavel(*lista)) {
        // A check list takes one entry per item, keyed by its position: the third item of
        // "lstTipos" is saved as "lstTipos[2]".
        for (int i = 0; i < lista->count(); ++i) {
            AcrescentaEntrada(Config, nome + QStringLiteral("[%1]").arg(i),
                    lista->item(i)->checkState() == Qt::Checked ? QStringLiteral("True")
                                                                : QStringLiteral("False"));
        }
    }
    if (auto* d = qobject_cast<const QDateEdit*>(&w)) {
        AcrescentaEntrada(Config, nome, TextoData(d->dateTime()));
    }
    if (auto* d = qobject_cast<const TDatePicker*>(&w)) {
        AcrescentaEntrada(Config, nome, DateTimeToStr(d->Date()));
    }
    if (lista && !EhListaMarcavel(*lista)) {
        QString itens;
        // The line break also follows the last item: A and B give "A\r\nB\r\n". The reader drops
        // the one empty piece this leaves after splitting, so an empty list and a list with one
        // blank item stay different.
        for (int i = 0; i < lista->count(); ++i) {
            itens += lista->item(i)->text() + QStringLiteral("\r\n");
        }
        AcrescentaEntrada(Config, nome, itens);
    }
    if (auto* s = qobject_cast<const TEditSelRegistro*>(&w)) {
        AcrescentaEntrada(Config, nome, s->Text());
    }
}

int Inteiro(const QString& valor) {
    return StrToInt(valor);  // raises on an empty or non-numeric value
}

void RestauraControle(QWidget& w, const QString& Config) {
    const QString nome = w.objectName();
    QString valor;
    auto achou = [&](const QString& chave) { return ValorEntrada(Config, chave, valor); };
    // The numeric edit must be tried before the plain edit box, whose cast it also passes: setText
    // alone would bypass the mask and the value.
    if (auto* n = qobject_cast<TEditNumero*>(&w); n && achou(nome)) {
        n->SetText(valor);  // formatted with its mask, and its value set
    } else if (auto* e = qobject_cast<QLineEdit*>(&w); e && achou(nome)) {
        e->setText(valor);
    }
    if (auto* m = qobject_cast<QPlainTextEdit*>(&w); m && achou(nome)) {
        m->setPlainText(valor);
    }
    if (auto* m = qobject_cast<QTextEdit*>(&w); m && achou(nome)) {
        m->setPlainText(valor);
    }
    if (EhGrupoRadio(w) && achou(nome)) {
        MarcaRadio(w, Inteiro(valor));
    }
    if (auto* c = qobject_cast<QComboBox*>(&w); c && achou(nome)) {
        c->setCurrentIndex(Inteiro(valor));
    }
    if (auto* c = qobject_cast<QCheckBox*>(&w); c && achou(nome)) {
        c->setChecked(valor == QLatin1String("True"));
    }
    if (auto* s = qobject_cast<QSpinBox*>(&w); s && achou(nome)) {
        s->setValue(Inteiro(valor));
    }
    auto* lista = qobject_cast<QListWidget*>(&w);
    if (lista && EhListaMarcavel(*lista)) {
        for (int i = 0; i < lista->count(); ++i) {
            if (achou(nome + QStringLiteral("[%1]").arg(i))) {
                lista->item(i)->setCheckState(valor == QLatin1String("True") ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
    if (auto* d = qobject_cast<QDateEdit*>(&w); d && achou(nome)) {
        d->setDateTime(LeData(valor));
    }
    if (auto* d = qobject_cast<TDatePicker*>(&w); d && achou(nome)) {
        // The settings are copied, so fixing day before month for this reading leaves the
        // process-wide formats alone.
        TFormatSettings processo = FormatSettings();
        processo.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        d->SetDate(StrToDateTime(valor, processo));
    }
    if (lista && !EhListaMarcavel(*lista)) {
        // The list is emptied before the lookup: a text without an entry for it leaves it empty.
        lista->clear();
        if (achou(nome)) {
            QStringList linhas = valor.split(QStringLiteral("\r\n"));
            if (!linhas.isEmpty() && linhas.last().isEmpty()) {
                linhas.removeLast();
            }
            lista->addItems(linhas);
        }
    }
    if (auto* s = qobject_cast<TEditSelRegistro*>(&w); s && achou(nome)) {
        s->SetText(valor);
    }
}

}  // namespace

void ObjetoToDefault(const QWidget& pai, QString& Config) {
    PercorrePainel(pai, [&Config](QWidget& controle) { GravaControle(controle, Config); });
}

// A value that does not convert raises in the middle of the walk, and the controls already visited
// keep what they were given. TfrmMenu::RestauraDefault answers such a raise by erasing the form's
// saved rows.
void DefaultToObjeto(QWidget& pai, const QString& Config) {
    PercorrePainel(pai, [&Config](QWidget& controle) { RestauraControle(controle, Config); });
}
