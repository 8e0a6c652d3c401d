#pragma once
// What the application context answers beside the values loaded at login: the brand and brand-type
// enumerations, the time-limited cache of often asked parameters and the pure rules the company,
// branch and project checks are made of.

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "platform/datetime/DateTime.h"

enum TMarca {
    tmNone,
    tmFiat,
    tmMercedes,
    tmGM,
    tmHyundai,
    tmNissan,
    tmZorvek,
    tmAudi,
    tmJeep,
    tmChrysler,
    tmVolkswagen
};

enum TTipoMarca { ttmNone, ttmMaquinas, ttmAutomoveis, ttmCaminhoes, ttmMotos, ttmTratores, ttmPostos };

enum TTipoTabela { tttTabelaDIn, tttTabelaParametro, tttTabelaXML };

// The enumerations of a brand code and a brand-type letter (trimmed, any case).
TMarca MarcaDoCodigo(const QString& Codigo);
TTipoMarca TipoMarcaDoCodigo(const QString& Codigo);

// One cached value: a text, a Boolean held as "T" or "F", and when it was last set.
class IDataStore {
public:
    virtual ~IDataStore() = default;
    virtual IDataStore& SetData(const QString& Valor) = 0;
    virtual IDataStore& SetData(bool Valor) = 0;
    virtual bool GetDataAsBoolean() const = 0;
    virtual QString GetDataAsString() const = 0;
    virtual TDateTime LastChange() const = 0;
};

class TDataStore final : public IDataStore {
public:
    // A new store is already stale: its last change lies 480 hours back.
    explicit TDataStore(TDateTime Agora);
    // Agora is the time the value is set.
    TDataStore& Define(const QString& Valor, TDateTime Agora);
    TDataStore& Define(bool Valor, TDateTime Agora);

    IDataStore& SetData(const QString& Valor) override;
    IDataStore& SetData(bool Valor) override;
    bool GetDataAsBoolean() const override { return FData == QLatin1String("T"); }
    QString GetDataAsString() const override { return FData; }
    TDateTime LastChange() const override { return FLastChange; }

private:
    QString FData;
    TDateTime FLastChange = 0;
};

// The program's parameter cache: group -> key -> value. Answers depend on the session's company and
// branch, so every entry is kept per pair; a branch switch never sees the previous branch's answer.
class TCacheParametros {
public:
    static constexpr int SegundosValidade = 900;

    // The cached Boolean of the group and key for the pair; Le runs when the entry is new or older
    // than the validity, and its answer is stored.
    bool Boolean(const QString& Grupo, const QString& Chave, int Empresa, int Revenda,
                 const std::function<bool()>& Le);
    void Clear() { grupos_.clear(); }
    bool Empty() const { return grupos_.empty(); }

    // The clock of the cache; tests put their own here.
    std::function<TDateTime()> Relogio = [] { return Now(); };

private:
    using TChave = std::tuple<QString, int, int>;
    std::map<QString, std::map<TChave, std::shared_ptr<TDataStore>>> grupos_;
};

// The one cache of the program.
TCacheParametros& CacheParametros();

// Year and month as the number yyyymm.
int AnoMes(TDateTime Data);

// The closing-month rule: a processing date is accepted in the month after the closing month (not
// beyond the server's month), or in the closing month itself while the server is still in it. The
// calling systems "AFX", "PDM", "NFE" and "GMA" are never held by it.
bool DataProcessamentoRejeitada(TDateTime DataProcessamento, TDateTime DataEncerramento,
                                TDateTime DataServidor, const QString& Sistema);

// Whether a comma-separated list of a project row covers the value: an empty (blank) list covers all.
bool ListaCobre(const QString& Lista, const QString& Valor);
