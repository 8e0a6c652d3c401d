#pragma once
// Helpers of the NF-e tests: reading the demo samples and fixtures, printing texts in messages.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <ostream>

#include "platform/datetime/DateTime.h"

inline void PrintTo(const QString& value, std::ostream* os) {
    *os << '"' << value.toStdString() << '"';
}

inline QString PastaFonte() {
    return QString::fromLocal8Bit(qgetenv("QUELTA_SOURCE_DIR"));
}

inline QString LeArquivo(const QString& caminho) {
    QFile file(caminho);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << caminho.toStdString();
    return QString::fromUtf8(file.readAll());
}

inline QString LeAmostra(const QString& nome) {
    return LeArquivo(PastaFonte() + QStringLiteral("/samples/") + nome);
}

inline QString LeFixture(const QString& nome) {
    return LeArquivo(PastaFonte() + QStringLiteral("/tests/fiscal/nfe/fixtures/") + nome);
}

// Day numbers compare to the millisecond.
#define EXPECT_DATA(esperado, obtido) EXPECT_NEAR((esperado), (obtido), 1.0 / MSecsPerDay)
