/*
 * Turns the state of a window's controls into one text and puts such values back. Componentes
 * picks the controls that take part, Captura writes their entries, LeValor finds one entry again
 * and ConfiguraComponente applies it. Valor and ConfiguraComponente mirror each other type by
 * type, so a new kind of control needs a branch in both, and a place in Controle. Entradas gives
 * the entry names to the writing and the reading side, which keeps the two in step for check
 * lists.
 */
#include "modules/general/registers/uConfiguracaoTela.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

#include "controls/edits/DatePicker.h"
#include "controls/search/EditSelRegistro.h"
#include "controls/edits/RadioGroup.h"
#include "core/net/QORUtilsRest.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/datetime/DateTime.h"

namespace ConfiguracaoTela {

namespace {

// Both marks are part of the stored text, so changing them makes texts saved earlier unreadable.
// LeValor ends a value at the first ";;" after it.
const QString kSeparador = QStringLiteral("||");
const QString kFim = QStringLiteral(";;");

// One checkable item is enough to make the list a check list. An empty list has none and is
// handled as a plain list.
bool ListaDeMarcar(const QListWidget& lista) {
    for (int i = 0; i < lista.count(); ++i) {
        if (lista.item(i)->flags() & Qt::ItemIsUserCheckable) {
            return true;
        }
    }
    return false;
}

// A control inside another control (the edit of a spin box, a combo box or a search edit) is that
// control's business.
bool Interno(const QObject& objeto) {
    // Goes up through all the ancestors, not just the direct parent, because the inner edit may
    // sit several levels below its control.
    for (QObject* pai = objeto.parent(); pai; pai = pai->parent()) {
        if (qobject_cast<QAbstractSpinBox*>(pai) || qobject_cast<QComboBox*>(pai) ||
            qobject_cast<TEditSelRegistro*>(pai) || qobject_cast<TDatePicker*>(pai)) {
            return true;
        }
    }
    return false;
}

bool Controle(QObject& o) {
    return qobject_cast<QLineEdit*>(&o) || qobject_cast<QPlainTextEdit*>(&o) || qobject_cast<QTextEdit*>(&o) ||
           qobject_cast<TRadioGroup*>(&o) || qobject_cast<QComboBox*>(&o) || qobject_cast<QCheckBox*>(&o) ||
           qobject_cast<QSpinBox*>(&o) || qobject_cast<QListWidget*>(&o) || qobject_cast<TDatePicker*>(&o) ||
           qobject_cast<TEditSelRegistro*>(&o);
}

QString Verdade(bool valor) {
    return valor ? QStringLiteral("True") : QStringLiteral("False");
}

// The value of a control (not a check list) as the settings text holds it.
QString Valor(QObject& o) {
    if (auto* edit = qobject_cast<QLineEdit*>(&o)) return edit->text();
    // A memo's lines are kept with CR LF, as the files of the settings write them.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(&o)) return memo->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    if (auto* memo = qobject_cast<QTextEdit*>(&o)) return memo->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    // Radio groups and combo boxes are stored by position, not by caption, so reordering their
    // options changes what a saved text selects.
    if (auto* radio = qobject_cast<TRadioGroup*>(&o)) return QString::number(radio->ItemIndex());
    if (auto* combo = qobject_cast<QComboBox*>(&o)) return QString::number(combo->currentIndex());
    if (auto* marca = qobject_cast<QCheckBox*>(&o)) return Verdade(marca->isChecked());
    if (auto* spin = qobject_cast<QSpinBox*>(&o)) return QString::number(spin->value());
    if (auto* data = qobject_cast<TDatePicker*>(&o)) return DateTimeToStr(data->Date());
    if (auto* busca = qobject_cast<TEditSelRegistro*>(&o)) return busca->Text();
    if (auto* lista = qobject_cast<QListWidget*>(&o)) {
        QStringList itens;
        for (int i = 0; i < lista->count(); ++i) {
            itens << lista->item(i)->text();
        }
        return itens.join(QStringLiteral("\r\n"));
    }
    return QString();
}

}  // namespace

bool EhDados(QObject& componente) {
    return qobject_cast<TClientDataSet*>(&componente) || qobject_cast<TDataSource*>(&componente);
}

// The search covers all levels below the form. Unnamed objects are left out because the name is
// the key of an entry, and names starting with "qt_" because Qt gives them to its own inner
// widgets. Datasets and data sources skip the test for inner controls.
QList<QObject*> Componentes(QObject& form) {
    QList<QObject*> componentes;
    for (QObject* o : form.findChildren<QObject*>()) {
        if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_")) &&
            (EhDados(*o) || (Controle(*o) && !Interno(*o)))) {
            componentes << o;
        }
    }
    return componentes;
}

// A check list named clbOpcoes with three items yields clbOpcoes[0], clbOpcoes[1] and
// clbOpcoes[2]; other components yield their own name. The number is the item's position, so
// inserting an item shifts the entries after it.
QStringList Entradas(QObject& componente) {
    if (auto* lista = qobject_cast<QListWidget*>(&componente); lista && ListaDeMarcar(*lista)) {
        QStringList nomes;
        for (int i = 0; i < lista->count(); ++i) {
            nomes << lista->objectName() + QStringLiteral("[%1]").arg(i);
        }
        return nomes;
    }
    return {componente.objectName()};
}

// An edit edtNome holding Ana followed by a ticked box chkAtivo gives
// "edtNome||Ana;;chkAtivo||True;;".
QString Captura(QObject& form) {
    QString texto;
    for (QObject* o : Componentes(form)) {
        if (EhDados(*o)) {
            continue;
        }
        if (auto* lista = qobject_cast<QListWidget*>(o); lista && ListaDeMarcar(*lista)) {
            const QStringList nomes = Entradas(*o);
            for (int i = 0; i < nomes.size(); ++i) {
                texto += nomes[i] + kSeparador + Verdade(lista->item(i)->checkState() == Qt::Checked) + kFim;
            }
            continue;
        }
        texto += o->objectName() + kSeparador + Valor(*o) + kFim;
    }
    return texto;
}

// Looks for the name together with its "||" and accepts a hit at the start of the text or right
// after ";;". Seeking Nome in "edtNome||Ana;;Nome||Rui;;" first hits position 3, inside edtNome,
// and passes over it; the hit at 14 follows ";;", so the value runs from 20 to 23 and is Rui. With
// duplicate entries the first one wins.
QString LeValor(const QString& ComponentName, const QString& Config) {
    const QString procurado = ComponentName + kSeparador;
    qsizetype inicio = 0;
    while ((inicio = Config.indexOf(procurado, inicio)) >= 0) {
        if (inicio == 0 || Config.mid(inicio - kFim.size(), kFim.size()) == kFim) {
            const qsizetype valor = inicio + procurado.size();
            const qsizetype fim = Config.indexOf(kFim, valor);
            // A last entry without its closing ";;" yields the rest of the text.
            return Config.mid(valor, fim < 0 ? -1 : fim - valor);
        }
        ++inicio;
    }
    return QString();
}

// The order of the branches matters for QListWidget: check lists are caught first, and what
// reaches the later list branch is a plain list. Config is read for check lists alone; the other
// branches work from ValorComp.
void ConfiguraComponente(QObject& Component, const QString& ValorComp, const QString& Config) {
    bool numero = false;
    const int indice = ValorComp.toInt(&numero);
    if (auto* edit = qobject_cast<QLineEdit*>(&Component)) {
        edit->setText(ValorComp);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(&Component)) {
        memo->setPlainText(QString(ValorComp).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    } else if (auto* memo = qobject_cast<QTextEdit*>(&Component)) {
        memo->setPlainText(QString(ValorComp).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    } else if (auto* radio = qobject_cast<TRadioGroup*>(&Component)) {
        // Text that is not a number leaves indice at 0, so it selects the first option, as an
        // empty value does. Combo boxes and spin edits keep their present value instead.
        radio->SetItemIndex(ValorComp.isEmpty() ? 0 : indice);
    } else if (auto* combo = qobject_cast<QComboBox*>(&Component)) {
        if (numero) {
            combo->setCurrentIndex(indice);
        }
    } else if (auto* marca = qobject_cast<QCheckBox*>(&Component)) {
        marca->setChecked(ValorComp == QLatin1String("True"));
    } else if (auto* spin = qobject_cast<QSpinBox*>(&Component)) {
        if (numero) {
            spin->setValue(indice);
        }
    } else if (auto* lista = qobject_cast<QListWidget*>(&Component); lista && ListaDeMarcar(*lista)) {
        const QStringList nomes = Entradas(Component);
        // Each item looks up its own entry in Config and ValorComp is ignored. An item without an
        // entry is unticked: a list that grew from three items to four since the text was saved
        // gets its fourth one cleared.
        for (int i = 0; i < nomes.size(); ++i) {
            lista->item(i)->setCheckState(LeValor(nomes[i], Config) == QLatin1String("True") ? Qt::Checked
                                                                                             : Qt::Unchecked);
        }
    } else if (auto* data = qobject_cast<TDatePicker*>(&Component)) {
        TDateTime valor = 0;
        if (!ValorComp.isEmpty() && TryStrToDateTime(ValorComp, valor)) {
            data->SetDate(valor);
        }
    } else if (auto* listaSimples = qobject_cast<QListWidget*>(&Component)) {
        listaSimples->clear();
        // Splitting an empty text would give one blank item, so an empty value leaves the list
        // empty.
        if (!ValorComp.isEmpty()) {
            listaSimples->addItems(QString(ValorComp).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n'));
        }
    } else if (auto* busca = qobject_cast<TEditSelRegistro*>(&Component)) {
        busca->SetText(ValorComp);
    } else if (!ValorComp.isEmpty() && EhDados(Component)) {
        auto* fonte = qobject_cast<TDataSource*>(&Component);
        // A data source stands for the dataset behind it. The cast gives null when it has no
        // dataset or one of another class, and then nothing is applied.
        auto* dados = qobject_cast<TClientDataSet*>(fonte ? fonte->DataSet() : &Component);
        if (!dados) {
            return;
        }
        try {
            dados->DisableControls();
            if (dados->Active()) {
                dados->EmptyDataSet();
            }
            // "[{}]" is an array with one object without members; it leaves the dataset without
            // rows instead of being loaded.
            if (ValorComp != QLatin1String("[{}]")) {
                JsonParaDataSet(*dados, ValorComp);
            }
            dados->EnableControls();
        } catch (const std::exception&) {
            dados->EnableControls();
        }
    }
}

}  // namespace ConfiguracaoTela
