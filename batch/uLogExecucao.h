#pragma once
// The run log of the batch window: one text line per processed file (with its fixed-width prefix)
// and the messages of the item-code load, kept in the order they were written, duplicates too. It
// lives from the window's creation; its scratch file goes to the system's temporary folder.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class TClientDataSet;
class TDataSource;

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
    QString SalvaLogAutomatico(const QString& Pasta) const;
    QString ArquivoTemporario() const { return arquivo_; }

    // The result line of one file: invoice number (10, zeros on the left), "/", transaction without
    // quotes (5, blanks on the right), access key (47, blanks on the right), then the message.
    static QString LinhaResultado(double NumeroNota, const QString& Transacao, const QString& Chave,
                                  const QString& Mensagem);

    std::unique_ptr<TClientDataSet> cdsLog;
    TDataSource* dtsLog;

signals:
    void LinhaIncluida(const QString& Texto);

private:
    void FechaSemGravar();
    QString arquivo_;
};
