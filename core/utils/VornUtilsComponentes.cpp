/*
 * Does month and year arithmetic on dates, shades alternate grid rows and forwards a few text and
 * SQL calls to the global functions. Year steps go through SomaMeses, which relies on DiasNoMes
 * for the length of the target month.
 */
#include "core/utils/VornUtilsComponentes.h"

#include <QColor>

#include "core/sql/QORUtilsSQL.h"
#include "core/utils/QORUtilsTexto.h"
#include "platform/text/Exceptions.h"

namespace VornUtilsComponentes {

bool AnoBissexto(int Ano) {
    return Ano % 4 == 0 && (Ano % 100 != 0 || Ano % 400 == 0);
}

int DiasNoMes(int Mes, int Ano) {
    static constexpr int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Checked first because Mes - 1 indexes the table.
    if (Mes < 1 || Mes > 12) {
        throw EConvertError(QStringLiteral("Invalid month: %1").arg(Mes));
    }
    return Mes == 2 && AnoBissexto(Ano) ? 29 : dias[Mes - 1];
}

TDateTime SomaMeses(int Quantidade, TDateTime Data) {
    int ano = 0;
    int mes = 0;
    int dia = 0;
    DecodeDate(Data, ano, mes, dia);
    const int mesInicial = mes;
    ano += Quantidade / 12;
    // Quotient and remainder share the sign of Quantidade, so mes lands between -10 and 23 and one
    // correction is enough: January 2024 minus 14 goes to month -1 of 2023, then to November 2022.
    mes += Quantidade % 12;
    if (mes > 12) {
        mes -= 12;
        ++ano;
    } else if (mes < 1) {
        mes += 12;
        --ano;
    }
    dia = qMin(dia, DiasNoMes(mes, ano));
    // Reads the day after the cut above; a day that was cut is already the last of its month.
    const bool fimDeMes = mesInicial == 2 ? (dia == 28 || dia == 29) : (dia == 30 || dia == 31);
    if (Quantidade < 0 && fimDeMes) {
        dia = DiasNoMes(mes, ano);
    }
    return EncodeDate(ano, mes, dia) + TimeOf(Data);
}

TDateTime SomaAnos(int Quantidade, TDateTime Data) {
    return SomaMeses(Quantidade * 12, Data);
}

int AnoData(TDateTime Data) {
    const int ano = YearOf(Data);
    if (ano >= 100) {
        return ano;
    }
    return ano > 49 ? 1900 + ano : 2000 + ano;
}

int NumStr(const QString& Texto, QChar Caractere) {
    return int(Texto.count(Caractere));
}

QString AdaptaSQLBanco(const QString& SQL, const QString& BancoDados, int Revenda, bool ForcaPreco) {
    // The leading :: reaches the global function; inside this namespace the bare name also means
    // this wrapper.
    return ::AdaptaSQLBanco(SQL, BancoDados, Revenda, ForcaPreco, TFormaSQL::Componentes);
}

QString SubstituiColunasPreco(const QString& SQL, int Revenda, bool ForcaPreco) {
    return ::SubstituiColunasPreco(SQL, Revenda, ForcaPreco, TFormaSQL::Componentes);
}

QString RetiraAcentos(const QString& Texto) {
    return ::RetiraAcentos(Texto);
}

void TZebraDBGrid::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    // Runs first because it fills the option from the model and would overwrite a brush set
    // earlier.
    QStyledItemDelegate::initStyleOption(option, index);
    const int registro = index.row() + 1;
    if (registro % 2 == 0 && !(option->state & QStyle::State_Selected)) {
        // kCorZebra holds red in its lowest byte, so it is unpacked from there upwards.
        option->backgroundBrush = QColor(kCorZebra & 0xFF, (kCorZebra >> 8) & 0xFF, (kCorZebra >> 16) & 0xFF);
    }
}

}  // namespace VornUtilsComponentes
