#pragma once
// The run log of the batch window: one text line per processed file (with its fixed-width prefix)
// and the messages of the item-code load, kept in the order they were written, duplicates too. It
// lives from the window's creation; its scratch file goes to the system's temporary folder.

#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/text/Exceptions.h"

class TClientDataSet;
class TDataSource;

// A line the log's file could not take: the run cannot say what it does, so it stops.
class ELogExecucao : public Exception {
public:
    using Exception::Exception;
};

class TLogExecucao : public QObject {
    Q_OBJECT
public:
    explicit TLogExecucao(QObject* parent = nullptr);
    ~TLogExecucao() override;

    // (Re)creates the log empty under a new scratch file; the previous rows go into the previous file.
    void CriaArquivoLog();
    void IncluiLinhaLog(const QString& Texto);
    void Esvazia();
    bool Vazio() const;
    // Every line, first to last.
    QStringList Linhas() const;
    // Writes the lines to a file, CR LF after each; raises the file's error.
    void GravaArquivo(const QString& Caminho) const;
    // "LogAutomatico_" + yyyymmddHHnnsszzz + ".log" in the folder; nothing (empty path) for an empty log.
    // A log written as it goes is already there: its file is the answer.
    QString SalvaLogAutomatico(const QString& Pasta) const;
    // The automatic file of a folder, named by the current time.
    static QString CaminhoLogAutomatico(const QString& Pasta);
    // From now on each line also goes to this file, flushed as it is written, so that a run that
    // dies leaves the lines of its finished files; raises when the file cannot be created. A line
    // the file cannot take raises too.
    void Acompanha(const QString& Caminho);
    // Ends the writing as it goes; an empty log leaves no file.
    void EncerraAcompanhamento();
    QString ArquivoTemporario() const { return arquivo_; }

    // The result line of one file: invoice number (10, zeros on the left), "/", transaction without
    // quotes (5, blanks on the right), access key (47, blanks on the right), then the message.
    // A control character in the message (a file name may hold a line break) is shown escaped, so
    // that each file keeps one line.
    static QString LinhaResultado(double NumeroNota, const QString& Transacao, const QString& Chave,
                                  const QString& Mensagem);

    std::unique_ptr<TClientDataSet> cdsLog;
    TDataSource* dtsLog;

signals:
    void LinhaIncluida(const QString& Texto);

private:
    void FechaSemGravar();
    void GravaNoAcompanhamento(const QString& Linha);
    QString arquivo_;
    QFile acompanhamento_;
};
