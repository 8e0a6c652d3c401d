#include "app/uDefaultTela.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <functional>

#include "controls/DatePicker.h"
#include "controls/EditNumero.h"
#include "controls/EditSelRegistro.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"

namespace {

const QString kFim = QStringLiteral(";;");
const QString kSeparador = QStringLiteral("||");

QList<QRadioButton*> BotoesRadio(const QWidget& grupo) {
    return grupo.findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// A group box whose child controls are all radio buttons stands for a radio group.
bool EhGrupoRadio(const QWidget& w) {
    if (!qobject_cast<const QGroupBox*>(&w)) {
        return false;
    }
    const auto filhos = w.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    const auto radios = BotoesRadio(w);
    return !radios.isEmpty() && radios.size() == filhos.size();
}

bool EhListaMarcavel(const QListWidget& lista) {
    return lista.count() > 0 && lista.item(0)->data(Qt::CheckStateRole).isValid();
}

// The pages of a page control, or the child controls of any other container, in creation order.
QList<QWidget*> Filhos(const QWidget& pai) {
    QList<QWidget*> filhos;
    if (auto* paginas = qobject_cast<const QTabWidget*>(&pai)) {
        for (int i = 0; i < paginas->count(); ++i) {
            filhos << paginas->widget(i);
        }
        return filhos;
    }
    for (QObject* filho : pai.children()) {
        if (auto* w = qobject_cast<QWidget*>(filho); w && !w->isWindow()) {
            filhos << w;
        }
    }
    return filhos;
}

bool EhContainer(const QWidget& w) {
    if (EhGrupoRadio(w)) {
        return false;
    }
    const QString classe = QString::fromLatin1(w.metaObject()->className());
    return qobject_cast<const QGroupBox*>(&w) || qobject_cast<const QTabWidget*>(&w) ||
           classe == QLatin1String("QFrame") ||
           (w.parentWidget() && w.parentWidget()->parentWidget() &&
            qobject_cast<const QTabWidget*>(w.parentWidget()->parentWidget()));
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

// Dates are kept in one fixed form whatever the workstation's locale: "dd/mm/yyyy", and the time
// when it is not midnight; rows saved before with a short time ("hh:nn") still read.
QString TextoData(const QDateEdit& data) {
    const QDateTime valor = data.dateTime();
    QString texto = valor.date().toString(QStringLiteral("dd/MM/yyyy"));
    if (valor.time() != QTime(0, 0)) {
        texto += valor.time().toString(QStringLiteral(" HH:mm:ss"));
    }
    return texto;
}

QDateTime LeData(const QString& texto) {
    for (const char* formato : {"d/M/yyyy", "d/M/yyyy H:mm:ss", "d/M/yyyy H:mm"}) {
        const QDateTime valor = QDateTime::fromString(texto, QString::fromLatin1(formato));
        if (valor.isValid()) {
            return valor;
        }
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(texto));
}

void Entrada(QString& Config, const QString& chave, const QString& valor) {
    Config += chave + kSeparador + valor + kFim;
}

// The value of key's first occurrence: the text between its "||" and the first ";;" after it.
bool Valor(const QString& Config, const QString& chave, QString& valor) {
    const int posicao = Pos(chave + kSeparador, Config);
    if (posicao == 0) {
        return false;
    }
    const QString resto = Copy(Config, posicao);
    const int inicio = Pos(kSeparador, resto) + 2;
    const int fim = Pos(kFim, resto);
    valor = fim > inicio ? Copy(resto, inicio, fim - inicio) : QString();
    return true;
}

void GravaControle(const QWidget& w, QString& Config) {
    const QString nome = w.objectName();
    if (auto* e = qobject_cast<const QLineEdit*>(&w)) {
        Entrada(Config, nome, e->text());
    }
    if (auto* m = qobject_cast<const QPlainTextEdit*>(&w)) {
        Entrada(Config, nome, m->toPlainText());
    }
    if (auto* m = qobject_cast<const QTextEdit*>(&w)) {
        Entrada(Config, nome, m->toPlainText());
    }
    if (EhGrupoRadio(w)) {
        Entrada(Config, nome, QString::number(IndiceRadio(w)));
    }
    if (auto* c = qobject_cast<const QComboBox*>(&w)) {
        Entrada(Config, nome, QString::number(c->currentIndex()));
    }
    if (auto* c = qobject_cast<const QCheckBox*>(&w)) {
        Entrada(Config, nome, c->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    }
    if (auto* s = qobject_cast<const QSpinBox*>(&w)) {
        Entrada(Config, nome, QString::number(s->value()));
    }
    auto* lista = qobject_cast<const QListWidget*>(&w);
    if (lista && EhListaMarcavel(*lista)) {
        for (int i = 0; i < lista->count(); ++i) {
            Entrada(Config, nome + QStringLiteral("[%1]").arg(i),
                    lista->item(i)->checkState() == Qt::Checked ? QStringLiteral("True")
                                                                : QStringLiteral("False"));
        }
    }
    if (auto* d = qobject_cast<const QDateEdit*>(&w)) {
        Entrada(Config, nome, TextoData(*d));
    }
    if (auto* d = qobject_cast<const TDatePicker*>(&w)) {
        Entrada(Config, nome, DateTimeToStr(d->Date()));
    }
    if (lista && !EhListaMarcavel(*lista)) {
        QString itens;
        for (int i = 0; i < lista->count(); ++i) {
            itens += lista->item(i)->text() + QStringLiteral("\r\n");
        }
        Entrada(Config, nome, itens);
    }
    if (auto* s = qobject_cast<const TEditSelRegistro*>(&w)) {
        Entrada(Config, nome, s->Text());
    }
}

int Inteiro(const QString& valor) {
    return StrToInt(valor);  // raises on an empty or non-numeric value
}

void RestauraControle(QWidget& w, const QString& Config) {
    const QString nome = w.objectName();
    QString valor;
    auto achou = [&](const QString& chave) { return Valor(Config, chave, valor); };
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
        const int indice = Inteiro(valor);
        const auto radios = BotoesRadio(w);
        for (int i = 0; i < radios.size(); ++i) {
            radios[i]->setAutoExclusive(false);
            radios[i]->setChecked(i == indice);
            radios[i]->setAutoExclusive(true);
        }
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
        TFormatSettings processo = FormatSettings();
        processo.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        d->SetDate(StrToDateTime(valor, processo));
    }
    if (lista && !EhListaMarcavel(*lista)) {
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
    for (QWidget* filho : Filhos(pai)) {
        GravaControle(*filho, Config);
        if (EhContainer(*filho)) {
            ObjetoToDefault(*filho, Config);
        }
    }
}

void DefaultToObjeto(QWidget& pai, const QString& Config) {
    for (QWidget* filho : Filhos(pai)) {
        RestauraControle(*filho, Config);
        if (EhContainer(*filho)) {
            DefaultToObjeto(*filho, Config);
        }
    }
}
