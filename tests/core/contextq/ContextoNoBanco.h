/*
 * Extends the connection fixture with what the context tests share: a cache clock held in a
 * member, dialogs answered by script, and sample rows for one company with two branches. SetUp
 * points the parameter cache at the fixture's clock, and TearDown must undo that before the
 * fixture is gone. Tests move the clock themselves, so cached answers expire without waiting.
 */
#pragma once
// The connection pair and the context on a fresh embedded database, with scripted dialogs and a
// cache clock the test moves by hand.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/TextUtils.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

class ContextoNoBanco : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        relogio = Now();
        CacheParametros().Relogio = [this] { return relogio; };
    }
    void TearDown() override {
        // The function installed in SetUp captures this fixture and would dangle after it, so the
        // real clock is put back. Emptying the cache keeps one test's answers out of the next.
        CacheParametros().Relogio = [] { return Now(); };
        CacheParametros().Clear();
        ConexaoDeTeste::TearDown();
    }

    // Gives a date as SQL text, its mask matching the one in TO_DATE: 31 January 2024 becomes
    // TO_DATE('31/01/2024', 'DD/MM/YYYY').
    static QString Data(TDateTime data) {
        return QStringLiteral("TO_DATE('%1', 'DD/MM/YYYY')")
            .arg(FormatDateTime(QStringLiteral("dd/mm/yyyy"), data));
    }
    // TDateTime counts in days, so seconds are divided by 86400: 900 seconds add about 0.0104.
    void AvancaRelogio(int segundos) { relogio += segundos / 86400.0; }

    // Company 1 with branches 1 and 2 and a closing date that lets today's processing date through.
    void CriaEmpresaComRevendas() {
        Executa("insert into GER_EMPRESA (EMPRESA, NOME, NUMERO_FILIAIS) values (1, 'Empresa Um', 2)");
        Executa(
            "insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, NOME_FANTASIA, "
            "USA_NOME_FANTASIA_RODAPE, CNPJ, "
            "CLIENTE, REVENDA_MONTADORA, QDT_HORAS_DIF_SERVIDOR, MARCA, TIPO_MARCA, DIR_ARQUIVOS, "
            "DIR_ARQUIVOS_WEB, "
            "DIR_ARQUIVOS_EXPORTACAO, EXTENSAO_RELATORIO, UF, ESTPECAS_ST, IPI_VENDA, USA_PAF_ECF, "
            "HOMOLOGACAO, "
            "ID_NO_ICARROS, USA_NFCE, NFCE_ENDERECO, SISTEMA_SAT, URL_VORN_DMS) values (1, 1, 'Matriz Ltda', "
            "'Matriz', 'N', '11222333000181', 500, 'N', 0, 'FIAT', 'A', '/dados', '/web', '/exp', 0, 'SP', "
            "'N', "
            "'N', 'N', 'N', null, 'N', null, 0, null)");
        // Branch 2 differs from branch 1 in its flags, customer, hour offset and folders, so a
        // value read from the wrong branch shows up.
        Executa(
            "insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, NOME_FANTASIA, "
            "USA_NOME_FANTASIA_RODAPE, CNPJ, "
            "CLIENTE, REVENDA_MONTADORA, QDT_HORAS_DIF_SERVIDOR, MARCA, TIPO_MARCA, DIR_ARQUIVOS, "
            "DIR_ARQUIVOS_WEB, "
            "DIR_ARQUIVOS_EXPORTACAO, EXTENSAO_RELATORIO, UF, ESTPECAS_ST, IPI_VENDA, USA_PAF_ECF, "
            "HOMOLOGACAO, "
            "ID_NO_ICARROS, USA_NFCE, NFCE_ENDERECO, SISTEMA_SAT, URL_VORN_DMS) values (1, 2, 'Filial Ltda', "
            "'Filial Centro', 'S', '11222333000262', 501, 'S', 2, 'WZ', 'C', '/dados2', '/web2', '/exp2', 1, "
            "'PR', "
            "'S', 'S', 'S', 'S', 'X77', 'S', 'http://nfce', 3, "
            "'https://app/VornDMSPrincipal/api/VornDMSPrincipal')");
        // The last day of the previous month: on 15 March 2024 this is 1 March minus one day, 29
        // February.
        const TDateTime encerramento = StartOfTheMonth(Date()) - 1;
        for (int revenda : {1, 2}) {
            Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO, "
                                   "PECA_MAIS_DE_UMA_TRIBUTACAO) values (1, %1, %2, 'S')")
                        .arg(revenda)
                        .arg(Data(encerramento)));
        }
    }

    // A log that does not exist reads as an empty string, the same as an empty file.
    QString LogEis() const {
        QFile arquivo(banco.Folder() + QStringLiteral("/logeis.txt"));
        return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
    }

    ScriptedDialogs dialogos;
    TDateTime relogio = 0;
};
