/*
 * Fills a string list from datasets, periods and comma-separated texts, searches and sorts it, and
 * keeps a list of 64-bit integers. Each loader clears the list before filling it, and the dataset
 * loaders walk the caller's dataset from its first row, moving its position. The period lines join
 * two values with a dash, the form in which the group look-up and the month conversion take items
 * apart. Both sorts share one quicksort template. The integer list keeps its own count beside the
 * vector, so a change of length must adjust both.
 */
#include "core/utils/QORUtilsListas.h"

#include <functional>

#include "core/utils/QORUtils.h"
#include "platform/data/DataSet.h"
#include "platform/text/TextUtils.h"

namespace {

// The quicksort of the original lists, so that an exception leaves the same partial order.
template <typename T, typename Less>
void QuickSort(std::vector<T>& items, int low, int high, Less less) {
    while (low < high) {
        int i = low, j = high;
        // A copy, because the swaps may move the middle item. With 3, 1, 2 the pivot 1 and one
        // swap give 1, 3, 2; the lower part is done, and the loop goes on with 3, 2.
        const T pivot = items[(low + high) / 2];
        do {
            while (less(items[i], pivot)) {
                ++i;
            }
            while (less(pivot, items[j])) {
                --j;
            }
            if (i <= j) {
                std::swap(items[i], items[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (low < j) {
            QuickSort(items, low, j, less);
        }
        low = i;
    }
}

}  // namespace

bool TStringLista::Encontra(const QString& PString, int& PIndex) const {
    PIndex = int(indexOf(PString));
    return PIndex >= 0;
}

bool TStringLista::EncontraGrupo(const QString& PString, int& PIndex) const {
    for (int i = 0; i < size(); ++i) {
        // Only the first two parts count, and PString is compared as given, with its own blanks
        // kept.
        const QStringList parts = RetiraEspacos(at(i)).split(QLatin1Char('-'));
        if (parts[0] == PString || (parts.size() > 1 && parts[1] == PString)) {
            PIndex = i;
            return true;
        }
    }
    PIndex = -1;
    return false;
}

void TStringLista::CarregaQuery(TDataSet& PQuery, int PCampo) {
    clear();
    if (PCampo < 0 || PCampo >= PQuery.FieldCount()) {
        return;
    }
    PQuery.First();
    append(PQuery.Fields(PCampo).AsString());
    for (PQuery.Next(); !PQuery.Eof(); PQuery.Next()) {
        const QString value = PQuery.Fields(PCampo).AsString();
        if (!contains(value)) {
            append(value);
        }
    }
}

void TStringLista::CarregaDataSet(TDataSet& PDataSet, int PCampo) {
    CarregaQuery(PDataSet, PCampo);
}

void TStringLista::CarregaQueryGrupo(TDataSet& PQuery, int PCampo1, int PCampo2, const QString& Separador) {
    clear();
    if (PCampo1 < 0 || PCampo1 >= PQuery.FieldCount()) {
        return;
    }
    TStringLista groups;
    groups.CarregaQuery(PQuery, PCampo2);
    // Values meet by their order inside each group, not by a key. With separator ";" and rows
    // (A,1), (B,1), (C,2), group 1 makes the lines A and B, and group 2 turns the first into A;C.
    for (int g = 0; g < groups.size() && PCampo2 < PQuery.FieldCount(); ++g) {
        int line = 0;
        for (PQuery.First(); !PQuery.Eof(); PQuery.Next()) {
            if (PQuery.Fields(PCampo2).AsString() != groups[g]) {
                continue;
            }
            const QString value = PQuery.Fields(PCampo1).AsString();
            if (g == 0) {
                if (!value.isEmpty()) {
                    append(value);
                }
            } else if (line < size()) {
                (*this)[line++] += Separador + value;
            } else {
                append(value);
                // Keeps line equal to the new size; otherwise the group's next value would be
                // joined to the line just added.
                ++line;
            }
        }
    }
}

void TStringLista::CarregaDatasGrupo(const QString& PData1, const QString& PData2, const QString& PData3,
                                     const QString& PPeriodo) {
    clear();
    if (PPeriodo == QLatin1String("Diario")) {
        const TDateTime last = StrToDate(PData2);
        TDateTime paired = StrToDate(PData3);
        for (TDateTime day = StrToDate(PData1); day <= last; day += 1, paired += 1) {
            append(DateToStr(day) + QStringLiteral("- ") + DateToStr(paired));
        }
        return;
    }
    QString first = PData1;
    QString second = PData3;
    // Texts of the form yyyymm sort in date order, so 202311 to 202402 gives four lines across the
    // year's end.
    while (first <= PData2) {
        append(first + QStringLiteral("- ") + second);
        const QString next = SomaMesAnoMes(first, 1);
        if (next <= first) {  // a text that is not a year-month would never move on
            break;
        }
        first = next;
        second = SomaMesAnoMes(second, 1);
    }
}

void TStringLista::ConvAmPMa() {
    for (QString& item : *this) {
        const int dash = Pos(QStringLiteral("-"), item);
        if (dash > 0) {
            item = AmPMesAno(Copy(item, 1, dash - 1)) + QLatin1Char('-') + AmPMesAno(Copy(item, dash + 1));
        } else {
            item = AmPMesAno(item);
        }
    }
}

void TStringLista::CarregaDeStringVirgula(const QString& PString) {
    clear();
    // Quotes go before the split, so they do not keep a comma inside an item: "a, b",c gives three
    // items. An empty text gives one empty item.
    for (const QString& item : QString(PString).remove(QLatin1Char('"')).split(QLatin1Char(','))) {
        append(Trim(item));
    }
}

void TStringLista::SortInt() {
    if (size() < 2) {
        return;
    }
    std::vector<QString> items(begin(), end());
    auto less = [](const QString& a, const QString& b) { return StrToInt(Trim(a)) < StrToInt(Trim(b)); };
    try {
        QuickSort(items, 0, int(items.size()) - 1, less);
    } catch (...) {
        // The sort works on a copy, so the order reached so far must be written back before the
        // error goes on.
        QStringList::operator=(QStringList(items.begin(), items.end()));
        throw;
    }
    QStringList::operator=(QStringList(items.begin(), items.end()));
}

void TIntList::Add(qint64 PValor) {
    Lista.push_back(PValor);
    ++VCount;
}

// Unlike Encontra, a miss sets the position to 0, so only the return value tells it from a hit on
// the first item.
bool TIntList::Find(int PValor, int& PPosicao) const {
    for (int i = 0; i < VCount; ++i) {
        if (Lista[i] == qint64(PValor)) {
            PPosicao = i;
            return true;
        }
    }
    PPosicao = 0;
    return false;
}

int TIntList::Delete(int PPosicao) {
    CheckIndex(PPosicao);
    const qint64 value = Lista[PPosicao];
    Lista.erase(Lista.begin() + PPosicao);
    --VCount;
    // 4294967301 comes back as 5, and 4294967295 as -1.
    return int(quint32(quint64(value) & 0xFFFFFFFFu));
}

void TIntList::Sort() {
    if (VCount >= 2) {
        QuickSort(Lista, 0, VCount - 1, std::less<qint64>());
    }
}

void TIntList::Clear() {
    while (VCount > 0) {
        Delete(0);
    }
}

qint64 TIntList::GetInts(int PPosicao) const {
    CheckIndex(PPosicao);
    return Lista[PPosicao];
}

void TIntList::SetInts(int PPosicao, qint64 Num) {
    if (PPosicao >= 0 && PPosicao < VCount) {
        Lista[PPosicao] = Num;
    }
}

// Guards Delete and GetInts, which raise on a bad position; SetInts makes its own test instead.
void TIntList::CheckIndex(int PPosicao) const {
    if (PPosicao < 0 || PPosicao >= VCount) {
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(PPosicao));
    }
}
