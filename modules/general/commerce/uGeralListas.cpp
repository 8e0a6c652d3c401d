#include "modules/general/commerce/uGeralListas.h"

bool EncontrouCampo(const QString& lista, const QString& Campo) {
    QString item;
    const int ultimo = int(lista.size()) - 1;
    for (int i = 0; i <= ultimo; ++i) {
        const QChar c = lista.at(i);
        if (i == ultimo) {
            // The last character closes the item whatever it is, a trailing comma included.
            if (c != QLatin1Char('\'')) {
                item += c;
            }
            return item == Campo;
        }
        if (c == QLatin1Char(',')) {
            if (item == Campo) {
                return true;
            }
            item.clear();
            ++i;  // the blank after the comma
        } else if (c != QLatin1Char('\'')) {
            item += c;
        }
    }
    return false;
}

QString EncontrouCampoSN(const QString& lista, const QString& Campo) {
    return EncontrouCampo(lista, Campo) ? QStringLiteral("S") : QStringLiteral("N");
}
