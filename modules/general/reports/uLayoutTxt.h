#pragma once
// A column layout that writes the rows of any dataset as the lines of a text file (Windows-1252,
// CR LF): columns bound to fields by name, each with a width, a left pad and a default value,
// joined by a separator; and a readable description of the layout.

#include <QIODevice>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include "core/messages/DlgFrontend.h"
#include "platform/data/DataSet.h"

class TColuna : public TObjetoSerializavel {
public:
    TColuna(QString NomeColuna, QString FieldName, int Tamanho, QVariant ValorDefault, QString strPad);
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    QString NomeColuna;
    QString FieldName;
    int Tamanho = 0;
    // Empty: the column is not padded.
    QString strPad;
    // Empty, text, integer, floating point or date-time.
    QVariant ValorDefault;
};

class ILayoutTXT;
using ILayoutTXTPtr = std::shared_ptr<ILayoutTXT>;

class ILayoutTXT {
public:
    virtual ~ILayoutTXT() = default;
    virtual ILayoutTXTPtr AddColuna(const QString& Coluna, const QString& FieldName, int Tamanho,
                                    const QString& strPad, const QVariant& ValorDefault) = 0;
    virtual ILayoutTXTPtr AddColuna(const QString& Coluna, const QString& FieldName, int Tamanho,
                                    const QString& strPad) = 0;
    // Null out of range or when nothing matches; names compare upper-cased.
    virtual TColuna* ColunaPorID(int Index) = 0;
    virtual TColuna* ColunaPorFieldName(const QString& FieldName) = 0;
    virtual TColuna* ColunaPorNomeColuna(const QString& NomeColuna) = 0;
    virtual QString TextoLayout() = 0;
    // One line per row into a file the caller opened for writing; false, writing nothing, for a
    // null or empty dataset.
    virtual bool GeraArquivo(TDataSet* dataset, QIODevice& Arquivo) = 0;
    // Creates the file (and its folder); "Arquivo inválido!" for a name without extension.
    virtual bool GeraArquivo(TDataSet* dataset, const QString& Arquivo) = 0;
};

class TLayoutTxt : public ILayoutTXT, public std::enable_shared_from_this<TLayoutTxt> {
public:
    explicit TLayoutTxt(QString Separador);

    ILayoutTXTPtr AddColuna(const QString& Coluna, const QString& FieldName, int Tamanho, const QString& strPad,
                            const QVariant& ValorDefault) override;
    ILayoutTXTPtr AddColuna(const QString& Coluna, const QString& FieldName, int Tamanho,
                            const QString& strPad) override;
    TColuna* ColunaPorID(int Index) override;
    TColuna* ColunaPorFieldName(const QString& FieldName) override;
    TColuna* ColunaPorNomeColuna(const QString& NomeColuna) override;
    QString TextoLayout() override;
    bool GeraArquivo(TDataSet* dataset, QIODevice& Arquivo) override;
    bool GeraArquivo(TDataSet* dataset, const QString& Arquivo) override;
    int Count() const { return static_cast<int>(colunas.size()); }

private:
    QString TextoColuna(const TDataSet& dataset, const TColuna& coluna) const;

    std::vector<std::unique_ptr<TColuna>> colunas;
    QString Separador;
};
