/*
 * Filters rows by a search text with signs, quoted phrases and column prefixes. SetTexto has
 * InterpretaBusca split the text into terms and then invalidates the filter, upon which
 * filterAcceptsRow tests rows against the stored terms through Atende. The text is parsed once per
 * change, not per row.
 */
#include "controls/search/BuscaEstendida.h"

namespace {

// The next word from position i: a quoted phrase keeps its blanks, the quotes themselves go.
QString ProximaPalavra(const QString& texto, qsizetype& i) {
    QString palavra;
    bool entreAspas = false;
    for (; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c == QLatin1Char('"'))
            entreAspas = !entreAspas;
        else if (c.isSpace() && !entreAspas)
            break;
        else
            palavra += c;
    }
    // The index stays on the blank that ended the word, or at the end of the text; an unclosed
    // quote takes everything that is left.
    return palavra;
}

}  // namespace

std::vector<TTermoBusca> InterpretaBusca(const QString& texto) {
    std::vector<TTermoBusca> termos;
    qsizetype i = 0;
    while (i < texto.size()) {
        if (texto.at(i).isSpace()) {
            ++i;
            continue;
        }
        TTermoBusca termo;
        if (texto.at(i) == QLatin1Char('+') || texto.at(i) == QLatin1Char('-')) {
            termo.Tipo = texto.at(i) == QLatin1Char('+') ? TTermoBusca::Obrigatorio : TTermoBusca::Excluido;
            ++i;
        }
        // Looked up before the quotes are dropped, so that "a:b" in quotes stays a phrase and is
        // not read as column a.
        const bool comecaComAspas = i < texto.size() && texto.at(i) == QLatin1Char('"');
        QString palavra = ProximaPalavra(texto, i);
        const qsizetype doisPontos = comecaComAspas ? -1 : palavra.indexOf(QLatin1Char(':'));
        // Splits at the first colon: hora:10:30 seeks 10:30 in column hora. A leading colon stays
        // part of the text.
        if (doisPontos > 0) {
            termo.Coluna = palavra.left(doisPontos);
            palavra = palavra.mid(doisPontos + 1);
        }
        termo.Texto = palavra;
        // A lone sign or a bare "nome:" is dropped. An empty text is contained in any cell, so a
        // lone minus would otherwise hide the rows.
        if (!termo.Texto.isEmpty())
            termos.push_back(termo);
    }
    return termos;
}

void TFiltroBuscaEstendida::SetTexto(const QString& texto) {
    FTexto = texto;
    FTermos = InterpretaBusca(texto);
    invalidateFilter();
}

bool TFiltroBuscaEstendida::Atende(int linha, const QModelIndex& pai, const TTermoBusca& termo) const {
    const QAbstractItemModel* origem = sourceModel();
    for (int coluna = 0; coluna < origem->columnCount(pai); ++coluna) {
        // The heading must match in full, ignoring case. With an unknown column no cell matches,
        // so a required term rejects the row and an excluded one lets it pass.
        if (!termo.Coluna.isEmpty() && origem->headerData(coluna, Qt::Horizontal)
                                               .toString()
                                               .compare(termo.Coluna, Qt::CaseInsensitive) != 0)
            continue;
        if (origem->index(linha, coluna, pai).data().toString().contains(termo.Texto, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool TFiltroBuscaEstendida::filterAcceptsRow(int linha, const QModelIndex& pai) const {
    bool algumQualquer = false;
    bool qualquerAtendido = false;
    for (const TTermoBusca& termo : FTermos) {
        const bool atende = Atende(linha, pai, termo);
        switch (termo.Tipo) {
            case TTermoBusca::Obrigatorio:
                if (!atende)
                    return false;
                break;
            case TTermoBusca::Excluido:
                if (atende)
                    return false;
                break;
            case TTermoBusca::Qualquer:
                algumQualquer = true;
                qualquerAtendido = qualquerAtendido || atende;
                break;
        }
    }
    // Optional terms need one match among them; without any, passing the required and excluded
    // terms is enough, and an empty search accepts every row.
    return !algumQualquer || qualquerAtendido;
}
