#pragma once
// The serializer between NF-e XML text and a TNotaFiscalEletronica: the reading entry that picks the
// reader by the layout the file declares, and the writer of layouts 4.00, 3.10 and 2.00 with its
// export-unit table.

#include <QHash>
#include <QString>

#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

class TNFeSerializer {
public:
    // Loads "NT2016-001.csv" from the program's folder when it exists, as the file stands now; a file
    // that exists but cannot be opened raises.
    TNFeSerializer();
    // For reading only: the table, which only the writer uses, is left unloaded (and its file unlooked
    // for), so that a read costs no file-system call.
    struct TSoLeitura {};
    explicit TNFeSerializer(TSoLeitura);
    ~TNFeSerializer();
    TNFeSerializer(const TNFeSerializer&) = delete;
    TNFeSerializer& operator=(const TNFeSerializer&) = delete;

    // Fills Nota by the layout the NFe element declares; True when the reading failed (text in Erro).
    bool XMLToNota(const QString& Xml, TNotaFiscalEletronica& Nota, QString& Erro);
    // The same from the file's UTF-8 bytes, without a round trip through wide text.
    bool XMLToNota(QByteArray Utf8, TNotaFiscalEletronica& Nota, QString& Erro);
    // The parser's or binding's own message of the last failed reading, for the log.
    const QString& ErroParser() const { return FErroParser; }

    // The invoice as the NFe element of its layout (Versao 4.00, 3.10 or 2.00): True with the text in
    // Xml; False with the error text in Erro and Xml empty. The invoice is read, not changed, but for
    // an empty modNF (and any in 2.00) becoming "55" and an empty access key being generated.
    bool NotaToXML(TNotaFiscalEletronica& Nota, QString& Xml, QString& Erro);

    // The NF-e date-time text with the invoice's zone in whole hours, its sign always written, as the
    // layouts require ("2017-04-05T10:20:30-03:00", "+00:00"); for the writer of the invoice in hand.
    QString FormataDataHoraFuso(TDateTime Valor) const;

    // The CNPJ root of the one issuer whose invoices are always written for the test environment.
    QString RaizCNPJSempreHomologacao = QStringLiteral("99999999");

    // The taxable unit of an export item: the table's unit for its NCM when the CFOP is one of an
    // export, else Padrao (the item's own).
    QString RetornaUTribExportacao(const QString& CFOP, const QString& NCM, const QString& Padrao) const;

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
    // The writer of each layout: True with the text in FXML, False with the error in FErroXML.
    bool NotaToXML_v400();
    bool NotaToXML_v310();
    bool NotaToXML_v200();
    template <int Layout>
    bool NotaToXMLLayout();

    void CarregaNT2016001();
    // Fills the invoice from bytes made ready for reading; raises on an error of the text or reader.
    void LeBytes(QByteArray Utf8);
    void Falha(const QString& mensagem);

    TNotaFiscalEletronica* FNota = nullptr;
    QString FErroXML;
    QString FXML;
    QString FErroParser;
    QHash<QString, QString> nt2016001_;
};
