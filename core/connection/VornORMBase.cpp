/*
 * Lists the column properties of a row object by matching its Qt properties against its class-info
 * markers.
 */
#include "core/connection/VornORMBase.h"

#include <QMetaClassInfo>
#include <QMetaProperty>

namespace {
const char* const MarcaCampo = "CampoTabela";
}  // namespace

TTabela::TTabela() = default;

QStringList TTabela::Fields() const {
    QStringList campos;
    const QMetaObject* meta = metaObject();
    for (int p = 0; p < meta->propertyCount(); ++p) {
        const QString nome = QString::fromLatin1(meta->property(p).name());
        // Markers share one name, so all entries are walked; a lookup by name would yield a single
        // one.
        for (int c = 0; c < meta->classInfoCount(); ++c) {
            const QMetaClassInfo info = meta->classInfo(c);
            if (qstrcmp(info.name(), MarcaCampo) == 0 && nome == QLatin1String(info.value()))
                campos.append(nome);
        }
    }
    return campos;
}
