#pragma once
// A small in-memory client dataset shared by the data-layer tests.

#include <QString>
#include <QVariantList>

#include "platform/data/ClientDataSet.h"

// ID integer (key), NOME string(20), VALOR float, DTA date, ATIVO string(1).
inline void DefineSample(TClientDataSet& cds) {
    cds.SetName(QStringLiteral("cdsSample"));
    cds.FieldDefs.Clear();
    cds.FieldDefs.Add(QStringLiteral("ID"), ftInteger, 0, true);
    cds.FieldDefs.Add(QStringLiteral("NOME"), ftString, 20);
    cds.FieldDefs.Add(QStringLiteral("VALOR"), ftFloat);
    cds.FieldDefs.Add(QStringLiteral("DTA"), ftDate);
    cds.FieldDefs.Add(QStringLiteral("ATIVO"), ftString, 1);
}

// Rows: 1 Ana 10.5 S, 2 bruno 200 N, 3 Carla null S, 4 Davi 1000 null.
inline void FillSample(TClientDataSet& cds) {
    DefineSample(cds);
    cds.CreateDataSet();
    cds.AppendRecord({1, QStringLiteral("Ana"), 10.5, 45000.0, QStringLiteral("S")});
    cds.AppendRecord({2, QStringLiteral("bruno"), 200.0, 45001.0, QStringLiteral("N")});
    cds.AppendRecord({3, QStringLiteral("Carla"), QVariant(), 45002.0, QStringLiteral("S")});
    cds.AppendRecord({4, QStringLiteral("Davi"), 1000.0, QVariant(), QVariant()});
    cds.MergeChangeLog();
    cds.First();
}

inline QString Column(TDataSet& ds, const QString& field) {
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        out << ds.FieldByName(field).AsString();
    }
    return out.join(QLatin1Char(','));
}
