#pragma once
// The client of the recipient-manifest service reached through the suite's web API (enabling a
// branch, manifests, certificate updates, whether a branch uses it), and the mapping between the
// suite's branches and the branch codes of the EIS tables, rewritten when a branch is saved.

#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

#include "modules/general/registers/uSkarnClasses.h"

class TSkarnMetodos {
public:
    TSkarnMetodos() : Error(std::make_unique<TSkarnError>()) {}

    // Each returns the reply text, empty after a failure (then Error says why and an error file
    // under "SkarnErrors" holds what was sent).
    QString VerificaHabilitacaoSkarn(const QString& PJSONEnvio);
    QString VerificaHabilitacaoSkarn(const TRegistroClienteModel& PRegistroClienteModel);
    QString ManifestacaoSkarn(const QString& PJSONEnvio, const QString& PTipo);
    QString AtualizaCertificado(const QString& PJSONEnvio, const QString& PTipo);
    // "S" when the branch uses the service, else "N".
    QString SkarnAtivo(int Empresa, int Revenda);
    nlohmann::ordered_json ToJson() const;

    QString FResponse;
    std::unique_ptr<TSkarnError> Error;

private:
    // envio: what the error file records as sent.
    QString ExecutaRequisicao(const QString& rota, const QString& metodo, const QString& corpo,
                              const QString& envio);
    void GravaErroSkarn(const QString& envio, const QString& erro);
};

// Releases the branch's old EIS mapping and maps it to the chosen EIS codes (none when either is 0).
void AtualizaRevendaEIS(int Empresa, int Revenda, int EmpresaEIS, int RevendaEIS);
void IncluiRevendaEIS(int Empresa, int Revenda, int EmpresaEIS, int RevendaEIS);
