#include <cmath>

#include "modules/crm/udmCACServer.h"
#include "platform/datetime/DateTime.h"
#include "tests/modules/crm/ParCACNoBanco.h"

namespace {

// The rescue and rescheduling rules of the CRM library, reached through the server module on the
// library loaded by name. Session: company 1, branch 1, user 7.
class RegrasCRM : public ParCACNoBanco {
protected:
    void SetUp() override {
        ParCACNoBanco::SetUp();
        // 7 answers to 9, 9 to the blocked 3, 6 to itself; 4 has no manager.
        Usuario(7, 9, QStringLiteral("N"));
        Usuario(9, 3, QString());
        Usuario(3, 0, QStringLiteral("S"));
        Usuario(6, 6, QString());
        Usuario(4, 0, QString());
        hoje = std::trunc(Aplicacao->DataHora(false, true));
        Contato(1, 1, 1, QStringLiteral("A"), 7, hoje - 5 + 0.375);  // overdue
        Contato(1, 1, 2, QStringLiteral("A"), 7, hoje + 5 + 0.5);
        Contato(1, 1, 3, QStringLiteral("F"), 7, hoje - 5);
        Contato(1, 2, 4, QStringLiteral("A"), 7, hoje - 5);
        Contato(1, 1, 5, QStringLiteral("A"), 4, hoje - 5);
    }

    void Usuario(int usuario, int gerente, const QString& bloqueado) {
        TParams params;
        params.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(usuario);
        TParam& chefe = params.CreateParam(ftInteger, QStringLiteral("GERENTE"));
        if (gerente > 0) {
            chefe.SetAsInteger(gerente);
        }
        TParam& bloqueio = params.CreateParam(ftString, QStringLiteral("BLOQUEADO"));
        if (!bloqueado.isEmpty()) {
            bloqueio.SetAsString(bloqueado);
        }
        banco.Connection().Execute(
            QStringLiteral("insert into GER_USUARIO (USUARIO, GERENTE, BLOQUEADO) values "
                           "(:USUARIO, :GERENTE, :BLOQUEADO)"),
            &params);
    }
    void Contato(int empresa, int revenda, int contato, const QString& situacao, int usuario,
                 TDateTime novo) {
        TParams params;
        params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
        params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
        params.CreateParam(ftInteger, QStringLiteral("CONTATO")).SetAsInteger(contato);
        params.CreateParam(ftString, QStringLiteral("SITUACAO")).SetAsString(situacao);
        params.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(usuario);
        params.CreateParam(ftDateTime, QStringLiteral("NOVO")).SetAsDateTime(novo);
        banco.Connection().Execute(
            QStringLiteral(
                "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, USUARIO_ENCAMINHADO, "
                "DTA_NOVO_CONTATO) values (:EMPRESA, :REVENDA, :CONTATO, :SITUACAO, :USUARIO, :NOVO)"),
            &params);
    }
    TDateTime NovoContato(int contato) {
        auto cursor = banco.OpenConnection()->OpenCursor(
            QStringLiteral("select DTA_NOVO_CONTATO from CAC_CONTATO where CONTATO = %1").arg(contato));
        cursor->Next();
        return cursor->Value(0).toDouble();
    }
    QStringList Donos() {
        return Linhas(
            QStringLiteral("select CONTATO, USUARIO_ENCAMINHADO, USUARIO_ENCAMINHADO_ORIGINAL from "
                           "CAC_CONTATO order by CONTATO"));
    }
    // The reason a call raised with; empty when it did not raise.
    template <typename Call>
    static QString Recusa(Call call) {
        try {
            call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    }

    TDateTime hoje = 0;
    const QStringList donosIniciais{QStringLiteral("1|7|<null>"), QStringLiteral("2|7|<null>"),
                                    QStringLiteral("3|7|<null>"), QStringLiteral("4|7|<null>"),
                                    QStringLiteral("5|4|<null>")};
};

TEST_F(RegrasCRM, ReschedulesOnlyTheOverdueOpenContactsOfTheSessionsUserKeepingTheirTime) {
    TdmCACServer& servidor = *CriaCAC().Servidor();

    EXPECT_EQ(servidor.reagendaContatosVencidos(), QStringLiteral("{\"reagendados\":1}"));

    const TDateTime umSegundo = 1.0 / 86400;
    EXPECT_NEAR(NovoContato(1), hoje + 0.375, umSegundo);
    EXPECT_NEAR(NovoContato(2), hoje + 5 + 0.5, umSegundo);
    for (int intocado : {3, 4, 5}) {
        EXPECT_NEAR(NovoContato(intocado), hoje - 5, umSegundo) << intocado;
    }
}

TEST_F(RegrasCRM, RescuesEveryOpenContactOfAUserKeepingTheFirstOwner) {
    TdmCACServer& servidor = *CriaCAC().Servidor();

    EXPECT_EQ(servidor.resgateContatos(
                  QStringLiteral("{\"empresa\":1,\"revenda\":1,\"usuario\":7,\"usuarioResgate\":9}")),
              QStringLiteral("{\"resgatados\":2}"));
    EXPECT_EQ(servidor.resgateContatos(
                  QStringLiteral("{\"empresa\":1,\"revenda\":1,\"usuario\":9,\"usuarioResgate\":6}")),
              QStringLiteral("{\"resgatados\":2}"));

    EXPECT_EQ(Donos(),
              (QStringList{QStringLiteral("1|6|7"), QStringLiteral("2|6|7"), QStringLiteral("3|7|<null>"),
                           QStringLiteral("4|7|<null>"), QStringLiteral("5|4|<null>")}));
}

TEST_F(RegrasCRM, ARefusedRescueRaisesItsReasonAndMovesNothing) {
    TdmCACServer& servidor = *CriaCAC().Servidor();
    const struct {
        const char* parametros;
        const char* motivo;
    } casos[] = {
        {"{\"empresa\":1,\"revenda\":1,\"usuario\":7,\"usuarioResgate\":3}",
         "Usuário de resgate [3] está bloqueado."},
        {"{\"empresa\":1,\"revenda\":1,\"usuario\":7,\"usuarioResgate\":99}",
         "Usuário de resgate [99] não encontrado."},
        {"{\"empresa\":1,\"revenda\":1,\"usuario\":7,\"usuarioResgate\":7}",
         "Usuário de resgate [7] não encontrado."},
        {"{\"empresa\":1,\"revenda\":1,\"usuario\":7}",
         "Parâmetros do CRM sem o membro numérico \"usuarioResgate\"."},
        {"{\"empresa\":1,\"revenda\":\"1\",\"usuario\":7,\"usuarioResgate\":9}",
         "Parâmetros do CRM sem o membro numérico \"revenda\"."},
        {"empresa=1", "Parâmetros do CRM não são um objeto JSON."},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(Recusa([&] { servidor.resgateContatos(QString::fromUtf8(caso.parametros)); }),
                  QString::fromUtf8(caso.motivo))
            << caso.parametros;
    }
    EXPECT_EQ(Donos(), donosIniciais);
}

TEST_F(RegrasCRM, BlocksAUserWhoThenCannotRescue) {
    TdmCACServer& servidor = *CriaCAC().Servidor();

    EXPECT_EQ(servidor.bloqueiaUsuario(QStringLiteral("{\"usuario\":9}")),
              QStringLiteral("{\"usuario\":9,\"bloqueado\":\"S\"}"));
    EXPECT_EQ(Recusa([&] { servidor.bloqueiaUsuario(QStringLiteral("{\"usuario\":99}")); }),
              QStringLiteral("Usuário [99] não encontrado."));

    EXPECT_EQ(Linhas(QStringLiteral("select BLOQUEADO from GER_USUARIO where USUARIO = 9")),
              QStringList{"S"});
    EXPECT_EQ(servidor.BuscaUsuarioResgate(1, 1, 7), 0);
}

TEST_F(RegrasCRM, TheRescuerIsTheUsersManagerWhenItCanTakeOver) {
    TdmCACServer& servidor = *CriaCAC().Servidor();
    const struct {
        int usuario;
        int resgate;
    } casos[] = {{7, 9}, {9, 0} /* blocked manager */, {6, 0} /* itself */, {4, 0}, {99, 0}};
    for (const auto& caso : casos) {
        EXPECT_EQ(servidor.BuscaUsuarioResgate(1, 1, caso.usuario), caso.resgate) << caso.usuario;
    }
}

TEST_F(RegrasCRM, PastTheTimeLimitTheOverdueContactsGoToTheRescuer) {
    TdmCACServer& servidor = *CriaCAC().Servidor();

    servidor.verificaTempoLimiteResgate();

    EXPECT_EQ(Donos(), (QStringList{QStringLiteral("1|9|7"), QStringLiteral("2|7|<null>"),
                                    QStringLiteral("3|7|<null>"), QStringLiteral("4|7|<null>"),
                                    QStringLiteral("5|4|<null>")}));

    // A user without a rescuer keeps the contacts.
    Aplicacao->Usuario = 4;
    servidor.verificaTempoLimiteResgate();
    EXPECT_EQ(Linhas(QStringLiteral("select USUARIO_ENCAMINHADO from CAC_CONTATO where CONTATO = 5")),
              QStringList{"4"});
}

TEST_F(RegrasCRM, WithoutAStartedLibraryEveryRuleRaises) {
    Aplicacao->VersaoBD = QStringLiteral("4.90");
    TdmCACServer& servidor = *CriaCAC().Servidor();

    EXPECT_THROW(servidor.reagendaContatosVencidos(), Exception);
    EXPECT_THROW(servidor.resgateContatos(QStringLiteral("{}")), Exception);
    EXPECT_THROW(servidor.bloqueiaUsuario(QStringLiteral("{\"usuario\":9}")), Exception);
    EXPECT_THROW(servidor.verificaTempoLimiteResgate(), Exception);
    EXPECT_THROW(servidor.BuscaUsuarioResgate(1, 1, 7), Exception);
    EXPECT_EQ(Donos(), donosIniciais);
}

}  // namespace

namespace {

class StatusHyundai : public ParCACNoBanco {
protected:
    void SetUp() override {
        ParCACNoBanco::SetUp();
        Executa(QStringLiteral(
            "insert into HYU_PARAMETRO (EMPRESA, REVENDA, STATUS_VISITA_AGENDADA, STATUS_VISITA_REAGENDADA, "
            "STATUS_CLIENTE_COMPARECEU, STATUS_CLIENTE_N_COMPARECEU, STATUS_CLIENTE_CANCELOU) values (1, 1, "
            "11, "
            "12, 13, 14, 15)"));
        for (int revenda : {1, 2}) {
            Executa(QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, "
                                   "DTA_PROVIDENCIA) values (1, %1, 40, 1, null)")
                        .arg(revenda));
        }
    }
    QString Status(int revenda) {
        return Linhas(QStringLiteral("select STATUS_CONTATO from CAC_PROVIDENCIA where REVENDA = %1")
                          .arg(revenda))
            .value(0);
    }
};

TEST_F(StatusHyundai, EachVisitOutcomeTakesTheStatusOfTheBranchsParameters) {
    TdmCAC& dm = CriaCAC();
    const struct {
        bool agendada;
        bool reagendada;
        int visita;
        const char* status;
    } casos[] = {{true, true, 1, "11"},   {false, true, 1, "12"},  {false, false, 0, "13"},
                 {false, false, 1, "14"}, {false, false, 2, "15"}, {false, false, 5, "0"}};
    for (const auto& caso : casos) {
        EXPECT_TRUE(
            dm.AtualizaStatusProvidenciaHyundai(1, 1, 40, 1, caso.agendada, caso.reagendada, caso.visita));
        EXPECT_EQ(Status(1), QString::fromLatin1(caso.status)) << caso.status;
    }
    EXPECT_EQ(Conta(QStringLiteral("CAC_PROVIDENCIA where REVENDA = 1 and DTA_PROVIDENCIA is not null")), 1);
}

TEST_F(StatusHyundai, WithoutParametersTheStatusIsZero) {
    TdmCAC& dm = CriaCAC();

    dm.AtualizaStatusProvidenciaHyundai(1, 2, 40, 1, true, false, 0);

    EXPECT_EQ(Status(2), QStringLiteral("0"));
    EXPECT_EQ(Status(1), QStringLiteral("<null>"));
}

}  // namespace

namespace {

class RegistrosCAC : public ParCACNoBanco {};

// Each register writes its post at once and audits it under its table with its key.
TEST_F(RegistrosCAC, APostIsAppliedAtOnceAndAuditedWithTheRegistersKey) {
    TdmCAC& dm = CriaCAC();
    const struct {
        TClientDataSet* registro;
        const char* codigo;
        const char* tabela;
        const char* chave;
    } casos[] = {{dm.cdsOrigemTrafego, "ORIGEM_TRAFEGO", "CAC_ORIGEM_TRAFEGO", "1-4"},
                 {dm.cdsTextoCarta, "TEXTO_CARTA", "CAC_TEXTO_CARTA", "1-4"},
                 {dm.cdsCargo, "CARGO", "CAC_CARGO", "1-4"},
                 {dm.cdsPassatempo, "PASSATEMPO", "CAC_PASSATEMPO", "4"},
                 {dm.cdsCampanha, "CAMPANHA", "CAC_CAMPANHA", "1-4"},
                 {dm.cdsListaEventos, "EVENTO", "CAC_LISTA_EVENTOS", "1-4"},
                 {dm.cdsCategInteresse, "CATEGORIA_INTERESSE", "CAC_CATEGORIA_INTERESSE", "1-1-4"},
                 {dm.cdsPrazoIntencaoCompra, "PRAZO_INTENCAO_COMPRA", "CAC_PRAZO_INTENCAO_COMPRA", "1-1-4"}};
    for (const auto& caso : casos) {
        TClientDataSet& registro = *caso.registro;
        for (const char* nome : {"Empresa", "Revenda"}) {
            if (TParam* param = registro.Params.FindParam(QString::fromLatin1(nome))) {
                param->SetAsInteger(1);
            }
        }
        registro.Open();
        registro.Append();
        for (const char* nome : {"EMPRESA", "REVENDA"}) {
            if (TField* campo = registro.FindField(QString::fromLatin1(nome)); campo && campo->IsNull()) {
                campo->SetAsInteger(1);
            }
        }
        registro.FieldByName(QString::fromLatin1(caso.codigo)).SetAsInteger(4);
        registro.Post();

        EXPECT_EQ(registro.ChangeCount(), 0) << caso.tabela;
        EXPECT_EQ(Conta(QString::fromLatin1(caso.tabela)), 1) << caso.tabela;
        EXPECT_EQ(
            Linhas(QStringLiteral("select L.TIPO_ALTERACAO, max(I.CONTEUDO_CHAVE) from GER_LOG_CADASTROS L, "
                                  "GER_LOG_CADASTROS_ITENS I where I.LOG_CADASTROS = L.LOG_CADASTROS and "
                                  "L.TABELA = '%1' group by L.TIPO_ALTERACAO")
                       .arg(QString::fromLatin1(caso.tabela))),
            QStringList{QStringLiteral("I|") + QString::fromLatin1(caso.chave)})
            << caso.tabela;
    }
}

TEST_F(RegistrosCAC, ANewTrafficOriginBelongsToTheSessionsCompany) {
    Aplicacao->Empresa = 3;
    TdmCAC& dm = CriaCAC();
    dm.cdsOrigemTrafego->Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(3);
    dm.cdsOrigemTrafego->Open();

    dm.cdsOrigemTrafego->Append();

    EXPECT_EQ(dm.cdsOrigemTrafego->FieldByName(QStringLiteral("EMPRESA")).AsInteger(), 3);
}

}  // namespace
