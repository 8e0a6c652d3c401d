/*
 * Walks the controls of a panel and keeps values in a text of "key||value;;" entries.
 * PercorrePainel visits each control before its children, asking FilhosPainel for the children and
 * EhContainerPainel whether to go down. A box holding nothing but radio buttons counts as one
 * control, whose value is the index that IndiceRadio reads and MarcaRadio sets. TextoData and
 * LeData turn dates into text and back.
 */
#include "controls/forms/PercorrePainel.h"

#include <QDateTime>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>

#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"

namespace {

const QString kFim = QStringLiteral(";;");
const QString kSeparador = QStringLiteral("||");

QList<QRadioButton*> BotoesRadio(const QWidget& grupo) {
    return grupo.findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

// The pages of a page control, or the child controls of any other container, in creation order.
QList<QWidget*> FilhosPainel(const QWidget& pai) {
    QList<QWidget*> filhos;
    // The pages are children of the tab widget's inner stacked widget, not of the tab widget
    // itself, so they are asked for by index.
    if (auto* paginas = qobject_cast<const QTabWidget*>(&pai)) {
        for (int i = 0; i < paginas->count(); ++i) {
            filhos << paginas->widget(i);
        }
        return filhos;
    }
    for (QObject* filho : pai.children()) {
        // Dialogs and other windows owned by the panel are not part of it.
        if (auto* w = qobject_cast<QWidget*>(filho); w && !w->isWindow()) {
            filhos << w;
        }
    }
    return filhos;
}

bool EhContainerPainel(const QWidget& w) {
    // Tested first because a radio group is a QGroupBox too, and would otherwise be entered and
    // its buttons visited one by one.
    if (EhGrupoRadio(w)) {
        return false;
    }
    // The exact class name is compared because labels and lists also derive from QFrame and a cast
    // would take them for containers.
    const QString classe = QString::fromLatin1(w.metaObject()->className());
    // The last test finds a page of a tab widget: its parent is the inner stacked widget and its
    // grandparent the tab widget.
    return qobject_cast<const QGroupBox*>(&w) || qobject_cast<const QTabWidget*>(&w) ||
           classe == QLatin1String("QFrame") ||
           (w.parentWidget() && w.parentWidget()->parentWidget() &&
            qobject_cast<const QTabWidget*>(w.parentWidget()->parentWidget()));
}

void PercorrePainel(const QWidget& pai, const std::function<void(QWidget&)>& visita) {
    for (QWidget* filho : FilhosPainel(pai)) {
        visita(*filho);
        if (EhContainerPainel(*filho)) {
            PercorrePainel(*filho, visita);
        }
    }
}

bool EhGrupoRadio(const QWidget& w) {
    if (!qobject_cast<const QGroupBox*>(&w)) {
        return false;
    }
    const auto filhos = w.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    const auto radios = BotoesRadio(w);
    // One child widget of another kind makes the box an ordinary container.
    return !radios.isEmpty() && radios.size() == filhos.size();
}

bool EhListaMarcavel(const QListWidget& lista) {
    // The first item answers for the list; an item never given a check state holds no valid value
    // for it.
    return lista.count() > 0 && lista.item(0)->data(Qt::CheckStateRole).isValid();
}

int IndiceRadio(const QWidget& grupo) {
    const auto radios = BotoesRadio(grupo);
    for (int i = 0; i < radios.size(); ++i) {
        if (radios[i]->isChecked()) {
            return i;
        }
    }
    return -1;
}

void MarcaRadio(QWidget& grupo, int indice) {
    const auto radios = BotoesRadio(grupo);
    for (int i = 0; i < radios.size(); ++i) {
        // An auto-exclusive button that is checked ignores setChecked(false), so the rule is
        // lifted while each one is set. An index of -1 leaves none checked.
        radios[i]->setAutoExclusive(false);
        radios[i]->setChecked(i == indice);
        radios[i]->setAutoExclusive(true);
    }
}

void AcrescentaEntrada(QString& Config, const QString& chave, const QString& valor) {
    Config += chave + kSeparador + valor + kFim;
}

bool ValorEntrada(const QString& Config, const QString& chave, QString& valor) {
    const int posicao = Pos(chave + kSeparador, Config);
    if (posicao == 0) {
        return false;
    }
    const QString resto = Copy(Config, posicao);
    // Positions count from 1. For key "B" in "A||1;;B||25;;" resto is "B||25;;", inicio is 4 and
    // fim is 6, which gives "25". An entry with nothing between the marks, or without its end
    // mark, gives an empty value and still counts as found.
    const int inicio = Pos(kSeparador, resto) + 2;
    const int fim = Pos(kFim, resto);
    valor = fim > inicio ? Copy(resto, inicio, fim - inicio) : QString();
    return true;
}

QString TextoData(const QDateTime& valor) {
    QString texto = valor.date().toString(QStringLiteral("dd/MM/yyyy"));
    // Midnight is written as the date alone, which LeData reads back as midnight.
    if (valor.time() != QTime(0, 0)) {
        texto += valor.time().toString(QStringLiteral(" HH:mm:ss"));
    }
    return texto;
}

QDateTime LeData(const QString& texto) {
    // A format must match the whole text, so a date with a time fails the first one and goes on to
    // the next. The single letters also take two digits: "05/03/2024" fits "d/M/yyyy".
    for (const char* formato : {"d/M/yyyy", "d/M/yyyy H:mm:ss", "d/M/yyyy H:mm"}) {
        const QDateTime valor = QDateTime::fromString(texto, QString::fromLatin1(formato));
        if (valor.isValid()) {
            return valor;
        }
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(texto));
}
