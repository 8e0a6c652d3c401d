#pragma once
// The serializer through which NF-e XML text becomes a TNotaFiscalEletronica: the reading entry that
// picks the reader by the layout the file declares, and the export-unit table for the writer.

#include <QHash>
#include <QString>

#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

class TNFeSerializer {
public:
    // Loads "NT2016-001.csv" from the program's folder when it exists, as the file stands now; a file
    // that exists but cannot be opened raises.
    TNFeSerializer();
    ~TNFeSerializer();
    TNFeSerializer(const TNFeSerializer&) = delete;
    TNFeSerializer& operator=(const TNFeSerializer&) = delete;

    // Fills Nota by the layout the NFe element declares; True when the reading failed (text in Erro).
    bool XMLToNota(const QString& Xml, TNotaFiscalEletronica& Nota, QString& Erro);
    // The same from the file's UTF-8 bytes, without a round trip through wide text.
    bool XMLToNota(QByteArray Utf8, TNotaFiscalEletronica& Nota, QString& Erro);
    // The parser's or binding's own message of the last failed reading, for the log.
    const QString& ErroParser() const { return FErroParser; }

    // The export taxable unit by NCM (exact keys).
    const QHash<QString, QString>& NT2016001() const { return nt2016001_; }

    // The table's file name beside the executable.
    static QString ArquivoNT2016001();
    // Reads a table file: the first line skipped, then lines of exactly "key;value" (the later key
    // wins); an absent file gives the empty table.
    static QHash<QString, QString> CarregaTabela(const QString& arquivo);
    // The table of the file as it stands now: read again only when the file appeared, went away or
    // changed its time or size since the last call.
    static QHash<QString, QString> TabelaAtual(const QString& arquivo);

private:
    void CarregaNT2016001();
    void Falha(const QString& mensagem);

    TNotaFiscalEletronica* FNota = nullptr;
    QString FErroXML;
    QString FErroParser;
    QHash<QString, QString> nt2016001_;
};
