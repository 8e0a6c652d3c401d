/*
 * Collects column definitions and turns each row of a dataset into one text line. The AddColuna
 * overloads fill the column list, whose order is the order of the values in the line, and return
 * the layout itself so that calls can be chained. GeraArquivo with a path checks the name,
 * prepares the folder and opens the file, then hands over to the GeraArquivo that takes a device;
 * that one walks the rows and asks TextoColuna for the text of each column. TextoColuna picks the
 * field's value or the column's default, pads it and cuts it to the width.
 */
#include "modules/general/reports/uLayoutTxt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

#include "core/utils/QORUtils.h"
#include "modules/general/reports/uArquivoAnsi.h"
#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"

namespace {

// Float, currency (not BCD): the types whose values carry decimals to be written.
bool TipoFlutuante(TFieldType tipo) {
    return tipo == ftFloat || tipo == ftCurrency;
}

// The number as a four-decimal amount, written "0.00" with the locale's decimal separator.
QString DuasCasas(double valor) {
    return FormatFloat(QStringLiteral("0.00"), std::round(valor * 10000.0) / 10000.0);
}

// Puts the pad in front until the width is reached; a pad of several characters that overshoots
// keeps the rightmost characters. A text already wider stays as it is.
QString Preenche(const QString& texto, const QString& pad, int tamanho) {
    // The empty-pad test also protects the loop below, which would never end if prepending added
    // nothing.
    if (texto.size() >= tamanho || pad.isEmpty()) {
        return texto;
    }
    QString resultado = texto;
    while (resultado.size() < tamanho) {
        resultado.prepend(pad);
    }
    // Text "7" with pad "ab" and width 4 grows to "ab7", then "abab7", and is returned as "bab7".
    return resultado.right(tamanho);
}

QString TextoSimples(const QVariant& valor) {
    if (valor.metaType().id() == QMetaType::Double) {
        return FloatToStr(valor.toDouble());
    }
    return valor.toString();
}

// Upper-cases both names under the default locale, so the comparison ignores case but follows that
// locale's rules.
bool Igual(const QString& a, const QString& b) {
    const QLocale local;
    return local.toUpper(a) == local.toUpper(b);
}

}  // namespace

TColuna::TColuna(QString NomeColuna, QString FieldName, int Tamanho, QVariant ValorDefault, QString strPad)
    : NomeColuna(std::move(NomeColuna)),
      FieldName(std::move(FieldName)),
      Tamanho(Tamanho),
      strPad(std::move(strPad)),
      ValorDefault(std::move(ValorDefault)) {}

nlohmann::ordered_json TColuna::ToJson(bool) const {
    nlohmann::ordered_json json;
    json["NomeColuna"] = NomeColuna.toStdString();
    json["FieldName"] = FieldName.toStdString();
    json["Tamanho"] = Tamanho;
    json["strPad"] = strPad.toStdString();
    // The stored type decides the JSON type: an unset variant becomes null, while a default given
    // as an empty string stays an empty string. Date-times take the text branch.
    switch (ValorDefault.metaType().id()) {
        case QMetaType::UnknownType:
            json["ValorDefault"] = nullptr;
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            json["ValorDefault"] = ValorDefault.toLongLong();
            break;
        case QMetaType::Double:
            json["ValorDefault"] = ValorDefault.toDouble();
            break;
        default:
            json["ValorDefault"] = ValorDefault.toString().toStdString();
    }
    return json;
}

TLayoutTxt::TLayoutTxt(QString Separador) : Separador(std::move(Separador)) {}

// Returning shared_from_this requires the layout to be held by a shared_ptr already; on a plain
// object the call throws.
ILayoutTXTPtr TLayoutTxt::AddColuna(const QString& Coluna, const QString& FieldName, int Tamanho,
                                    const QString& strPad, const QVariant& ValorDefault) {
    colunas.push_back(std::make_unique<TColuna>(Coluna, FieldName, Tamanho, ValorDefault, strPad));
    return shared_from_this();
}

ILayoutTXTPtr TLayoutTxt::AddColuna(const QString& Coluna, const QString& FieldName, int Tamanho,
                                    const QString& strPad) {
    // The default is an empty text, so a padded column without a usable value is filled with the
    // pad alone: pad "0" and width 5 give "00000".
    return AddColuna(Coluna, FieldName, Tamanho, strPad, QVariant(QString()));
}

// The layout keeps ownership. The pointer stays valid when more columns are added, because the
// vector moves only the unique_ptrs.
TColuna* TLayoutTxt::ColunaPorID(int Index) {
    return Index >= 0 && Index < Count() ? colunas[static_cast<size_t>(Index)].get() : nullptr;
}

// With repeated names the first column added is the one found.
TColuna* TLayoutTxt::ColunaPorFieldName(const QString& FieldName) {
    for (const auto& coluna : colunas) {
        if (Igual(coluna->FieldName, FieldName)) {
            return coluna.get();
        }
    }
    return nullptr;
}

TColuna* TLayoutTxt::ColunaPorNomeColuna(const QString& NomeColuna) {
    for (const auto& coluna : colunas) {
        if (Igual(coluna->NomeColuna, NomeColuna)) {
            return coluna.get();
        }
    }
    return nullptr;
}

QString TLayoutTxt::TextoLayout() {
    QString texto = QStringLiteral("LAYOUT\r\n");
    for (const auto& coluna : colunas) {
        texto += QStringLiteral("%1 - %2 ").arg(coluna->NomeColuna).arg(coluna->Tamanho) +
                 (coluna->Tamanho < 2 ? QStringLiteral("posição") : QStringLiteral("posições")) +
                 QStringLiteral("\r\n");
    }
    return texto;
}

// Padding happens only with a pad text: without one the column is as wide as its value, up to
// its width.
QString TLayoutTxt::TextoColuna(const TDataSet& dataset, const TColuna& coluna) const {
    QString resultado;
    if (const TField* campo = dataset.FindField(coluna.FieldName)) {
        const QString texto = campo->AsString();
        const bool flutuante = TipoFlutuante(campo->DataType());
        if (coluna.strPad.isEmpty()) {
            if (!texto.isEmpty()) {
                double inteira = 0;
                // Only a positive fraction counts: 12.5 is written with two decimals, while 12 and
                // -12.5 keep the field's own text.
                const bool comDecimais = flutuante && std::modf(campo->AsFloat(), &inteira) > 0;
                resultado = comDecimais ? DuasCasas(campo->AsFloat()) : texto;
            }
        } else if (IsNumber(texto) && campo->AsFloat() > 0) {
            // Only numbers above zero get here. Zero, negative or non-numeric values leave the
            // result empty, and the column's default is used instead.
            if (flutuante) {
                // The comma is dropped, leaving the decimals implied: with a comma locale, 12.5
                // with pad "0" and width 8 becomes "1250" and then "00001250".
                resultado = Preenche(DuasCasas(campo->AsFloat()).remove(QLatin1Char(',')), coluna.strPad, coluna.Tamanho);
            }
            if (resultado.isEmpty()) {
                resultado = Preenche(texto, coluna.strPad, coluna.Tamanho);
            }
        }
    }
    if (resultado.isEmpty()) {
        if (coluna.strPad.isEmpty()) {
            resultado = TextoSimples(coluna.ValorDefault);
        } else if (coluna.ValorDefault.metaType().id() == QMetaType::Double) {
            resultado = Preenche(DuasCasas(coluna.ValorDefault.toDouble()).remove(QLatin1Char(',')), coluna.strPad,
                                 coluna.Tamanho);
        } else {
            resultado = Preenche(TextoSimples(coluna.ValorDefault), coluna.strPad, coluna.Tamanho);
        }
    }
    // Preenche never shortens a text, so the width limit is enforced here, keeping the leftmost
    // characters.
    return resultado.left(coluna.Tamanho);
}

// Rewinds the dataset before writing and leaves it at its end.
bool TLayoutTxt::GeraArquivo(TDataSet* dataset, QIODevice& Arquivo) {
    if (!dataset || dataset->IsEmpty()) {
        return false;
    }
    dataset->First();
    while (!dataset->Eof()) {
        QStringList textos;
        for (const auto& coluna : colunas) {
            textos.append(TextoColuna(*dataset, *coluna));
        }
        if (Arquivo.write(TextoAnsi(textos.join(Separador) + QStringLiteral("\r\n"))) < 0) {
            throw Exception(Arquivo.errorString());
        }
        dataset->Next();
    }
    return true;
}

bool TLayoutTxt::GeraArquivo(TDataSet* dataset, const QString& Arquivo) {
    const QFileInfo info(Arquivo);
    // The name is checked first, so a refused one creates neither folder nor file.
    if (info.suffix().trimmed().isEmpty()) {
        throw Exception(QStringLiteral("Arquivo inválido!"));
    }
    const QString pasta = Arquivo.contains(QLatin1Char('/')) ? info.path() : QString();
    const QDir diretorio(pasta.trimmed().isEmpty() ? QDir::currentPath() : pasta);
    if (!diretorio.exists() && !QDir().mkpath(diretorio.path())) {
        throw Exception(QStringLiteral("Não foi possível criar a pasta ") + diretorio.path());
    }
    QFile arquivo(diretorio.filePath(info.fileName()));
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw Exception(arquivo.errorString());
    }
    // The file already exists, emptied, by now; a dataset without rows returns false and leaves it
    // empty.
    return GeraArquivo(dataset, arquivo);
}
