#pragma once
// The printed run log: a landscape report with the branch's header, the two title lines, one
// printed line per log row (cut to 132 characters) and the user's name at the foot of each page.
// The preview prints; the same pages can be written to a PDF file.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;
class TClientDataSet;

class TfrmImpErros : public QObject {
    Q_OBJECT
public:
    explicit TfrmImpErros(QObject* owner = nullptr);
    ~TfrmImpErros() override;

    // (Re)creates the empty line dataset bound to "TMP" + user + ".XML" in the temporary folder.
    void CriaArqErros();
    void IncluiLinha(const QString& Texto);

    // The preview, modal; the user prints from it.
    void Visualiza();
    // Writes the pages to a PDF file; raises when the file cannot be written.
    void GravaPDF(const QString& Caminho);
    // Paints every page on the printer; the page count.
    int Imprime(QPrinter& Impressora);

    QString Titulo1;
    QString Titulo2;
    QString NumeroDN;
    QString Orientacao;  // "L": landscape
    std::unique_ptr<TClientDataSet> cdsErros;

private:
    // Reads the branch's names for the header (the logged-in company and branch).
    void rlrPadraoBeforePrint(QPrinter& Impressora);
    QString NomeEmpresa_;
    QString RazaoSocial_;
    QString NomeUsuario_;
    QString arquivo_;
};
