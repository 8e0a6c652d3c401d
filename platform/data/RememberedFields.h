#pragma once
// Fields found by a literal name and remembered, beside FieldByName for code that asks for the same
// few names of a set over and over.

#include <QHash>
#include <QString>
#include <cstddef>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

// A field's name as the code writes it, a literal: its hash is worked out when the code is compiled,
// so that finding what was remembered of it hashes nothing.
class TNomeDeCampo {
public:
    consteval TNomeDeCampo(const char* nome) : nome_(nome), hash_(Hash(nome)) {}
    const char* Texto() const { return nome_; }
    quint32 Codigo() const { return hash_; }

private:
    static consteval quint32 Hash(const char* nome) {
        quint32 hash = 2166136261u;
        for (; *nome; ++nome) {
            hash = (hash ^ static_cast<unsigned char>(*nome)) * 16777619u;
        }
        return hash;
    }
    const char* nome_;
    quint32 hash_;
};

// Fields of a dataset by literal name, each found once while the set's fields stand. A remembered
// field is used only while its place in the set still holds it under its name; a reopened set
// mostly has the same name at the same place, taken from there, else it is found again by name.
// Rules that ask for a field many times per row find the usual case, a field still where it was,
// checked here in line.
class TCamposLembrados {
public:
    TField& Campo(const TDataSet& dataSet, TNomeDeCampo nome) {
        const std::size_t mascara = tabela_.size() - 1;
        for (std::size_t i = nome.Codigo() & mascara;; i = (i + 1) & mascara) {
            const TLembrado& lembrado = tabela_[i];
            if (lembrado.nome == nome.Texto()) {
                if (Vale(dataSet, lembrado)) {
                    return *lembrado.campo;
                }
                break;
            }
            if (!lembrado.nome) {
                break;
            }
        }
        return Procura(dataSet, nome);
    }

private:
    struct TLembrado {
        const char* nome = nullptr;
        quint32 codigo = 0;
        TField* campo = nullptr;
        int lugar = -1;
        QString nomeDoCampo;  // the field's own name text when it was found
    };
    // The remembered field is still the set's at its place, under the name text it had when it was
    // found (the kept copy keeps that text alive, so no other can take its storage): no name compared.
    // The place is checked before the field is touched: a field of a closed set is gone.
    static bool Vale(const TDataSet& dataSet, const TLembrado& lembrado) {
        if (!lembrado.campo ||
            static_cast<unsigned>(lembrado.lugar) >= static_cast<unsigned>(dataSet.FieldCount()) ||
            &dataSet.Fields(lembrado.lugar) != lembrado.campo) {
            return false;
        }
        const QString& atual = lembrado.campo->FieldName();
        return atual.constData() == lembrado.nomeDoCampo.constData() &&
               atual.size() == lembrado.nomeDoCampo.size();
    }
    TField& Procura(const TDataSet& dataSet, TNomeDeCampo nome);
    TLembrado& Lembrado(TNomeDeCampo nome);
    int Lugar(const TDataSet& dataSet, const TField& campo);
    // Open addressing by the name's hash; at most a quarter full, so that a name is mostly at its
    // first slot.
    std::vector<TLembrado> tabela_ = std::vector<TLembrado>(1024);
    std::size_t usados_ = 0;
    QHash<const TField*, int> lugares_;
};
