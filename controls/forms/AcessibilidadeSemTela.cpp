/*
 * Registers with Qt a factory that gives widgets an accessible interface with no parent, children,
 * text or role, and does so only on the offscreen platform.
 */
#include "controls/forms/AcessibilidadeSemTela.h"

#include <QAccessibleObject>
#include <QGuiApplication>

namespace {

// Says nothing: without a screen nobody asks.
class TAcessivelSemTela : public QAccessibleObject {
public:
    using QAccessibleObject::QAccessibleObject;
    QAccessibleInterface* parent() const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
    QAccessible::State state() const override { return {}; }
};

QAccessibleInterface* Fabrica(const QString&, QObject* objeto) {
    // A null answer for an object that is not a widget leaves it to Qt's other factories.
    if (objeto == nullptr || !objeto->isWidgetType()) {
        return nullptr;
    }
    return new TAcessivelSemTela(objeto);
}

}  // namespace

void UsaAcessibilidadeSemTela() {
    static bool instalada = false;
    if (instalada || QGuiApplication::platformName() != QLatin1String("offscreen")) {
        return;
    }
    // Set only after the platform check, so a call that installs nothing does not bar a later one.
    instalada = true;
    QAccessible::installFactory(Fabrica);
}
