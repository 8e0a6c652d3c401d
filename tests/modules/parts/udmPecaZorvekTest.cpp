// The Zorvek automaker order rules over the demo database and a loopback web API.
#include <mutex>
#include <set>

#include "PecasNoBanco.h"
#include "modules/parts/orders/uPecPedidoModel.h"
#include "platform/text/Exceptions.h"
#include "support/LoopbackHttpServer.h"

namespace {

// These tests set up orders, classes and weeks in the database and check what the module decides
// from them, with a loopback server answering the questions that go to the web API. The server,
// the incorporated items and the order reply are shared state: a test fills incorporados or
// respostaPedido first and then calls the module. Request bodies of the order query are kept in
// corpos. The server starts before the base fixture is built, and the module is created last, once
// the application has the server's address.
class Zorvek : public PecasNoBanco {
protected:
    void SetUp() override {
        servidor.Server().Post("/token", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"access_token":"abc","expires_in":60,"token_type":"bearer"})",
                            "application/json");
        });
        // The route is a regular expression whose one group captures the item number; the two 1s
        // before it and the final N are fixed, so a request with other values there finds no
        // handler.
        servidor.Server().Get(
            R"(/Fabrica/Zorvek/ClassificacaoEstoque/ClassificacaoEstoque/VerificaItemEstoqueIncorporado/1/1/(\d+)/N)",
            [this](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard trava(mutex);
                const std::string item = req.matches[1];
                // Two item numbers select the failures: 400 answers with a message as a JSON
                // string, 404 with a status and no body. Other numbers get a normal S or N,
                // depending on whether the test put them in incorporados.
                if (item == "400") {
                    res.status = 400;
                    res.set_content("\"Item 400 não encontrado\\r\\nna classificação\"", "application/json");
                } else if (item == "404") {
                    res.status = 404;
                } else {
                    res.set_content(incorporados.count(item) ? R"({"result":"S"})" : R"({"result":"N"})",
                                    "application/json");
                }
            });
        servidor.Server().Post("/Pecas/Cadastros/PecPedido/ObtemRegistro",
                               [this](const httplib::Request& req, httplib::Response& res) {
                                   std::lock_guard trava(mutex);
                                   corpos.push_back(req.body);
                                   res.set_content(respostaPedido, "application/json");
                               });
        servidor.Start();
        PecasNoBanco::SetUp();
        Aplicacao->SetAPIVornDMS(servidor.BaseUrl());
        CriaPeca();
    }
    void OrdemCompra(int ordem, const char* origem, const char* demanda, int sugestao, int contato,
                     std::initializer_list<int> itens = {}) {
        // A null demanda becomes an SQL null, so its quotes come with the argument, while those of
        // origem stand in the text. OrdemCompra(901, "B", nullptr, 0, 10) ends in values (1, 1,
        // 901, 'B', null, 0, 10).
        Executa(
            QStringLiteral(
                "insert into PEC_ORDEM_COMPRA (EMPRESA, REVENDA, ORDEM_COMPRA, ORIGEM, DEMANDA_CRIADA, "
                "ZRV_SUGESTAO, CONTATO) values (1, 1, %1, '%2', %3, %4, %5)")
                .arg(ordem)
                .arg(QLatin1String(origem))
                .arg(demanda ? QStringLiteral("'%1'").arg(QLatin1String(demanda)) : QStringLiteral("null"))
                .arg(sugestao)
                .arg(contato));
        // The item rows repeat the contact as well as the order number, so both agree with the
        // order row above. Without items the order stands alone.
        for (int item : itens) {
            Executa(
                QStringLiteral("insert into PEC_PECA_ORDEM_COMPRA (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, "
                               "ORDEM_COMPRA) values (1, 1, %1, %2, %3)")
                    .arg(contato)
                    .arg(item)
                    .arg(ordem));
        }
    }

    LoopbackHttpServer servidor;
    std::mutex mutex;
    std::set<std::string> incorporados;
    std::vector<std::string> corpos;
    std::string respostaPedido =
        R"({"Empresa":1,"Revenda":1,"Pedido":"318","Situacao":"5","DtaEmissao":"2026-03-02T00:00:00"})";
};

TEST_F(Zorvek, ThePurchaseBatchIsCurrentOnlyWhenItsRobotRanTodayWithoutError) {
    const QString inicio = QStringLiteral(
        "Lote de compra não atualizado - atualize o lote de compra através do "
        "Fabrica Zorvek -> Peças -> Importa Lote de Compra.\r");
    // This runs before any robot row is inserted, so the message has a reason but no date of a
    // last update.
    EXPECT_EQ(peca->ValidaLoteCompraPecasZorvek(),
              inicio + QStringLiteral("Motivo: Não executou o robo do frmImpLoteCompraZorvek"));
    // Each call deletes the previous run first, so the check sees a single row. The pattern's nn
    // is the minutes, matching MI in the SQL. An empty result means that the batch is current.
    const auto roda = [&](TDateTime quando, const char* status) {
        Executa(QStringLiteral("delete from ZRV_PROCESSOS where PROCESSO = 'frmImpLoteCompraZorvek'"));
        Executa(QStringLiteral("insert into ZRV_PROCESSOS (PROCESSO, EMPRESA, REVENDA, DTA_PROCESSO, "
                               "STATUS_COMUNICACAO) values ('frmImpLoteCompraZorvek', 1, 1, TO_DATE('%1', "
                               "'DD/MM/YYYY HH24:MI'), '%2')")
                    .arg(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), quando), QLatin1String(status)));
        return peca->ValidaLoteCompraPecasZorvek();
    };
    // A TDateTime counts in days, so 1.0 / 24 / 60 is one minute and the run is at 00:01 today,
    // close to the start of the day.
    EXPECT_EQ(roda(Date() + 1.0 / 24 / 60, "OK"), QString());
    // One hour before midnight is 23:00 yesterday. That can be less than 24 hours ago and is still
    // refused, because the calendar day decides and not the elapsed time.
    const TDateTime ontem = Date() - 1.0 / 24;
    EXPECT_EQ(roda(ontem, "OK"), inicio + QStringLiteral("Ultima atualização em: ") +
                                     FormatDateTime(QStringLiteral("dd/mm/yyyy"), ontem) +
                                     QStringLiteral(".\rMotivo: OK"));
    // The date is right here and only the status differs from OK; the status text is passed on as
    // the reason.
    EXPECT_EQ(roda(Date() + 1.0 / 24 / 60, "falha: erro de rede"),
              inicio + QStringLiteral("Ultima atualização em: ") +
                  FormatDateTime(QStringLiteral("dd/mm/yyyy"), Date()) +
                  QStringLiteral(".\rMotivo: falha: erro de rede"));
}

TEST_F(Zorvek, TheMixOfPurchaseOrdersGivesTheAutomakerOrderType) {
    // Each order departs from 901 in few points: 902 has 'N' instead of null, 903 has origin O,
    // 904 adds 'S', 905 carries a suggestion number, 906 has another contact and 907 has two
    // items. This lets the cases below trigger one rule at a time.
    OrdemCompra(901, "B", nullptr, 0, 10, {13});
    OrdemCompra(902, "B", "N", 0, 10, {14});
    OrdemCompra(903, "O", nullptr, 0, 10);
    OrdemCompra(904, "O", "S", 0, 10);
    OrdemCompra(905, "B", nullptr, 7, 10);
    OrdemCompra(906, "O", nullptr, 0, 11);
    OrdemCompra(907, "B", nullptr, 0, 12, {15, 16});
    // Of the items in these orders only 16 is incorporated, so 907 mixes one incorporated item
    // with one that is not, item 15.
    incorporados.insert("16");
    struct TCaso {
        QStringList ordens;
        const char* tipo;
        const char* aviso;  // the start of the warning, if one
    };
    // Several cases also fix which rule speaks first. 904 with 901 mixes origins O and B, yet the
    // created demand is reported; 901, 903 and 905 mix them too, yet the suggestion is reported.
    // An order that does not exist gives an empty type and no warning.
    const TCaso casos[] = {
        {{"901", "902"}, "4", nullptr},
        {{"901", "903"}, "ERRO", "Foi selecionada uma Ordem de Compra de Balcão e Oficina."},
        {{"904"}, "F", nullptr},
        {{"904", "901"}, "ERRO", "Foi selecionada uma Ordem de Compra de Demanda Criada"},
        {{"901", "903", "905"}, "ERRO", "Foi selecionada uma Ordem de Compra gerada através da Sugestão"},
        {{"903", "906"}, "ERRO", "Foram selecionadas Ordens de Compra com atendimentos diferentes"},
        {{"903"}, "2", nullptr},
        {{"907"}, "ERRO", "Itens incorporados NÃO podem ser incluidos manualmente"},
        {{"999"}, "", nullptr},
    };
    for (const TCaso& caso : casos) {
        // Messages pile up over the whole test, so the count before the call marks where the new
        // ones of this case begin.
        const qsizetype antes = Mensagens().size();
        EXPECT_EQ(peca->VerificaOrdemComprasTipoPedidoZorvek(caso.ordens), QLatin1String(caso.tipo))
            << caso.ordens.join(QLatin1Char(',')).toStdString();
        const QStringList novas = Mensagens().mid(antes);
        if (caso.aviso) {
            // This must be an ASSERT because front() below is undefined on an empty list. It also
            // requires that only the first broken rule is reported.
            ASSERT_EQ(novas.size(), 1) << caso.ordens.join(QLatin1Char(',')).toStdString();
            EXPECT_TRUE(novas.front().startsWith(QString::fromUtf8(caso.aviso)))
                << novas.front().toStdString();
        } else {
            EXPECT_TRUE(novas.isEmpty()) << caso.ordens.join(QLatin1Char(',')).toStdString();
        }
    }
}

TEST_F(Zorvek, AFailedIncorporationQueryShowsWhyAndAborts) {
    // The reply carries the escapes \r and \n inside a JSON string; the dialog must show them as a
    // real line break, which proves that the body was decoded and not copied.
    EXPECT_THROW(peca->ItemEstoqueIncorporadaZorvek(400, QStringLiteral("N")), EAbort);
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Item 400 não encontrado\r\nna classificação"));
    // With no body to show, the message falls back to the HTTP status line.
    EXPECT_THROW(peca->ItemEstoqueIncorporadaZorvek(404, QStringLiteral("N")), EAbort);
    EXPECT_TRUE(dialogos.Last().Message.Text.startsWith(
        QStringLiteral("Não foi possível verificar Item Incorporado:[ HTTP/1.1 404")))
        << dialogos.Last().Message.Text.toStdString();
    // Item 13 would get a normal answer from the server, so the missing address alone causes this
    // failure.
    Aplicacao->SetAPIVornDMS(QString());
    EXPECT_THROW(peca->ItemEstoqueIncorporadaZorvek(13, QStringLiteral("N")), EAbort);
    EXPECT_TRUE(dialogos.Last().Message.Text.startsWith(QStringLiteral("Vorn DMS Web Não configurado")))
        << dialogos.Last().Message.Text.toStdString();
    // An order check meeting such a failure ends with it.
    Aplicacao->SetAPIVornDMS(servidor.BaseUrl());
    // The order is otherwise a plain one of origin B; only its item 400 fails. The exception
    // passes through the order check instead of turning into the "ERRO" type.
    OrdemCompra(908, "B", nullptr, 0, 10, {400});
    EXPECT_THROW(peca->VerificaOrdemComprasTipoPedidoZorvek({QStringLiteral("908")}), EAbort);
}

TEST_F(Zorvek, AnItemIsIncorporatedByItsClassOrElseByItsLatestWeek) {
    // K1 makes suggestions and K2 does not, so the answer for an item shows which of its classes
    // was used.
    for (const char* linha : {
             "(1, 1, 'K1', 'S')",
             "(1, 1, 'K2', 'N')",
         }) {
        Executa(
            QStringLiteral(
                "insert into ZRV_CLASSE_ESPECIAL (EMPRESA, REVENDA, CLASSE_ESPECIAL, FAZ_SUGESTAO) values ") +
            QLatin1String(linha));
    }
    // The fourth value is the priority class and the fifth the special one. Item 13 has spaces and
    // not null as its priority, so blank text has to count as no class.
    for (const char* linha : {
             "(1, 1, 13, '   ', 'K1')",
             "(1, 1, 14, 'K2', 'K1')",
             "(1, 1, 15, null, null)",
         }) {
        Executa(QStringLiteral("insert into ZRV_ITEM_CLASSE_ESPECIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, "
                               "CLASSE_ESP_PRIORITARIA, CLASSE_ESPECIAL) values ") +
                QLatin1String(linha));
    }
    // Item 15 has opposite answers in its two weeks: N in 202609 and S in 202610. A true result
    // can therefore come only from the later week.
    for (const char* linha : {
             "(1, 1, 15, 202609, 'N')",
             "(1, 1, 15, 202610, 'S')",
             "(1, 1, 16, 202610, 'N')",
         }) {
        Executa(QStringLiteral("insert into ZRV_DEMANDA_SEMANA (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO_SEMANA, "
                               "INCORPORADO) values ") +
                QLatin1String(linha));
    }
    EXPECT_TRUE(peca->VerificaItemEstoqueIncorporadoZorvek(13));   // blank priority class: the special one
    EXPECT_FALSE(peca->VerificaItemEstoqueIncorporadoZorvek(14));  // the priority class does not suggest
    EXPECT_TRUE(peca->VerificaItemEstoqueIncorporadoZorvek(15));   // no class: the latest week
    EXPECT_FALSE(peca->VerificaItemEstoqueIncorporadoZorvek(16));
    // Nothing above gives item 17 a class or a week, and the lack of both counts as not
    // incorporated.
    EXPECT_FALSE(peca->VerificaItemEstoqueIncorporadoZorvek(17));
}

TEST_F(Zorvek, VorOrdersAreLimitedPerChassisAndWorkshopOrder) {
    // Only 9601 counts for chassis CH1 and workshop order 30: 9602 has situation 9, 9603 is of
    // type 2 and 9604 belongs to workshop order 31. The count starts at one, below the limit of
    // two.
    for (const char* linha : {
             "(1, 1, 9601, 'CH1', 30, 'A', '1')",
             "(1, 1, 9602, 'CH1', 30, '9', '1')",
             "(1, 1, 9603, 'CH1', 30, 'A', '2')",
             "(1, 1, 9604, 'CH1', 31, 'A', '1')",
         }) {
        Executa(QStringLiteral("insert into PEC_PEDIDO (EMPRESA, REVENDA, PEDIDO, CHASSI_KIA, NUMERO_OS, "
                               "SITUACAO, TIPO_PEDIDO_ZORVEK) values ") +
                QLatin1String(linha));
    }
    EXPECT_TRUE(peca->VerificaQtdePedidoVORZorvek(1, 1, QString(), QString(), 30));
    EXPECT_TRUE(peca->VerificaQtdePedidoVORZorvek(1, 1, QString(), QStringLiteral("CH1"), 30));
    EXPECT_TRUE(peca->VerificaQtdePedidoVORZorvek(1, 1, QStringLiteral("9700"), QStringLiteral("CH1"), 30));
    EXPECT_TRUE(Mensagens().isEmpty());
    // The null situation matters: in SQL a comparison such as null <> '9' is not true, so a plain
    // filter would miss this order. It has to count, which brings the total to two.
    Executa(
        QStringLiteral("insert into PEC_PEDIDO (EMPRESA, REVENDA, PEDIDO, CHASSI_KIA, NUMERO_OS, SITUACAO, "
                       "TIPO_PEDIDO_ZORVEK) values (1, 1, 9605, 'CH1', 30, null, '1')"));
    // At the limit, a call without an order number still passes, and so does 9605, which is one of
    // the two counted. Only 9700, which would be the third, is refused.
    EXPECT_TRUE(peca->VerificaQtdePedidoVORZorvek(1, 1, QString(), QStringLiteral("CH1"), 30));
    EXPECT_TRUE(peca->VerificaQtdePedidoVORZorvek(1, 1, QStringLiteral("9605"), QStringLiteral("CH1"), 30));
    EXPECT_FALSE(peca->VerificaQtdePedidoVORZorvek(1, 1, QStringLiteral("9700"), QStringLiteral("CH1"), 30));
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Não é permitido incluir mais um pedido VOR para esse "
                             "Chassis e OS.\rLimite máximo de 2 pedidos por Chassis e OS."));
    // A chassis with a quote in it is only a value.
    EXPECT_TRUE(peca->VerificaQtdePedidoVORZorvek(1, 1, QString(), QStringLiteral("CH1' or '1'='1"), 30));
}

TEST_F(Zorvek, ReceivedItemsOfAnAttendanceAreServedWhenTheBranchSaysSo) {
    // A known starting value is written first, so that a later change can only come from the call
    // under test.
    Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '5' where CONTATO = 900001"));
    const QString situacao =
        QStringLiteral("select STATUS_PROVIDENCIA from OFI_PECA_PENDENTE where CONTATO = 900001");
    Executa(QStringLiteral(
        "update OFI_PARAMETRO set ATUALIZAR_ITEM_PENDENTE = 'N' where EMPRESA = 1 and REVENDA = 1"));
    // The result is true even with the parameter off, so the unchanged status, not the return
    // value, shows that nothing was done.
    EXPECT_TRUE(peca->AtualizaItensRecebidosZorvek(1, 1, 900001));
    EXPECT_EQ(Linhas(situacao), QStringList{QStringLiteral("5")});
    Executa(QStringLiteral(
        "update OFI_PARAMETRO set ATUALIZAR_ITEM_PENDENTE = 'S' where EMPRESA = 1 and REVENDA = 1"));
    EXPECT_TRUE(peca->AtualizaItensRecebidosZorvek(1, 1, 900001));
    EXPECT_NE(Linhas(situacao), QStringList{QStringLiteral("5")});
}

TEST_F(Zorvek, TheOrderSituationComesFromTheWebApi) {
    auto modelo = peca->VerificaSituacaoPedido(1, 1, QStringLiteral("318"));
    ASSERT_EQ(corpos.size(), 1u);
    // The first 50 characters end right after the name "Situacao". The check therefore fixes
    // company, branch and order number in their sequence and leaves the value of the situation and
    // the later fields open.
    EXPECT_EQ(corpos[0].substr(0, 50), R"({"Empresa":1,"Revenda":1,"Pedido":"318","Situacao")");
    EXPECT_EQ(modelo->Situacao, QStringLiteral("5"));
    EXPECT_EQ(modelo->DtaEmissao, EncodeDate(2026, 3, 2));
    EXPECT_EQ(modelo->Pedido, QStringLiteral("318"));
    // The reply is now a JSON string instead of an object. The call must not throw; it returns a
    // model with an empty situation and a zero date.
    respostaPedido = "\"sem registro\"";
    modelo = peca->VerificaSituacaoPedido(1, 1, QStringLiteral("319"));
    EXPECT_EQ(modelo->Situacao, QString());
    EXPECT_EQ(modelo->DtaEmissao, 0);
    // The model's own round trip keeps its five fields.
    TPecPedidoModel copia;
    // The last reply left both fields empty, so they get values here; otherwise a copy that lost
    // them would still compare equal.
    modelo->Situacao = QStringLiteral("7");
    modelo->DtaEmissao = EncodeDate(2026, 2, 27);
    copia.AssignFromJSON(modelo->AsJSON(true, false));
    EXPECT_EQ(copia.AsJSON(), modelo->AsJSON());
}

}  // namespace
