#pragma once
// The password rules of the own-password change: the branch policy, the check of the current
// password, the minimum strength, the history of used passwords and the write of the new one.

#include <QObject>
#include <QString>
#include <memory>

#include "core/connection/uDataModulePair.h"
#include "modules/general/session/uResposta.h"

class TClientDataSet;

// What the window asks for.
struct TTrocaSenha {
    double ForcaSenha = 0;
    double NroSenhas = 0;
    QString UsaControleSenhas;
    QString SenhaAtual;
    QString SenhaNova;
};

class TPreparaSenhaResposta : public TResposta {
public:
    double ForcaSenha = 0;
    QString UsaControleSenhas;
    double NroSenhas = 0;
    double LimiteSenhas = 0;
};

class TTrocaSenhaResposta : public TResposta {
public:
    bool Ok = false;
};

class TdmSenhaFrm : public TDataModuleVorn {
    Q_OBJECT
public:
    explicit TdmSenhaFrm(QObject* owner = nullptr);
    ~TdmSenhaFrm() override;

    std::unique_ptr<TPreparaSenhaResposta> PreparaSenha();
    std::unique_ptr<TTrocaSenhaResposta> TrocaSenha(const TTrocaSenha& pTrocaSenha);
    // 0 weak, 1 medium, 2 strong.
    int ForcadaSenhaFrm(const QString& pSenha) const;
    void FinalizaMntSenha();

private:
    // The user listing; writable only while a change runs.
    std::unique_ptr<TClientDataSet> cdsUsuarioConAlt;
    void AbreUsuarios(bool gravavel);
};

extern TdmSenhaFrm* dmSenhaFrm;
