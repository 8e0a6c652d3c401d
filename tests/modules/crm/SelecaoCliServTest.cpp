// The periodic-service selection of the customer-service server over a list the test lays out.
#include <QDir>
#include <QFile>

#include "modules/crm/udmCACServer.h"
#include "platform/data/ClientDataSet.h"
#include "tests/modules/crm/ParCACNoBanco.h"

namespace {

// Holds one server, the text it hands back and its last answer. The list table exists only in
// these tests and is empty until Veiculo() adds rows; Seleciona() then runs the selection over it
// and leaves retorno and resultado for the test to inspect.
class SelecaoCliServ : public ParCACNoBanco {
protected:
    void SetUp() override {
        ParCACNoBanco::SetUp();
        servidor = CriaCAC().Servidor();
        // The folder is set with its closing slash. The last test reads Log_RevisoesRejeitadas.txt
        // back from this same folder.
        Aplicacao->DirArquivos = banco.Folder() + QLatin1Char('/');
        Executa(QStringLiteral(
            "create table LISTA_REVISAO (CLIENTE NUMBER(10), NOME VARCHAR2(40), CHASSI VARCHAR2(20), PLACA "
            "VARCHAR2(8), EMPRESA NUMBER(5), REVENDA NUMBER(5), MODELO VARCHAR2(20), MODELO_SERVICO VARCHAR2(7), "
            "ANO_MODELO NUMBER(4), MAODEOBRA VARCHAR2(25), SERVICO NUMBER(10), DES_REVISAO_SERVICO VARCHAR2(40), "
            "TIPO_REVISAO_SERVICO NUMBER(6), ID_CICLO_TAB_PERIODICO NUMBER(10), DTA_AQUISICAO DATE, "
            "DTA_PRIMEIRA_VENDA DATE, KM_MEDIA NUMBER(10), KILOMETRAGEM NUMBER(10), DTA_EMISSAO DATE, "
            "KILOMETRAGEM_OS NUMBER(10))"));
        // Cycle 1, group 2: 10 000 km or 6 months, 12 000 km or 12 months.
        for (const char* item : {"1, 2, 1, 10000, 6", "1, 2, 2, 12000, 12"}) {
            Executa(QStringLiteral("insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID_CICLO_TAB_PERIODICO, "
                                   "GRUPO_MANUTENCAO, TIPO_REVISAO_SERVICO, KM, QTD_MESES) values (%1)")
                        .arg(QLatin1String(item)));
        }
    }
    // A vehicle of the list sold on 01/03/2025, twelve months before the reference month.
    void Veiculo(int cliente, const char* chassi, int kmMedia, const char* servico = "310") {
        // QString::arg() replaces the lowest marker left, so cliente fills both %1 places. The
        // service goes in as bare text: 310 becomes a number and the word null an SQL null.
        // Apostrophes in the chassis are doubled to keep 9BG'ONX1 inside its literal.
        Executa(QStringLiteral("insert into LISTA_REVISAO values (%1, 'Cliente %1', '%2', 'ABC1234', 1, 1, 'ONIX', "
                               "'ONX', 2024, 'REV', %3, ' Revisao 12 mil ', 2, 1, TO_DATE('01/03/2025', "
                               "'DD/MM/YYYY'), TO_DATE('01/03/2025', 'DD/MM/YYYY'), %4, 12000, null, null)")
                    .arg(cliente)
                    .arg(QString::fromLatin1(chassi).replace(QLatin1String("'"), QLatin1String("''")))
                    .arg(QLatin1String(servico))
                    .arg(kmMedia));
    }
    QStringList Seleciona(int modo, bool naoFeitos = false) {
        // Cleared first, so a text found here afterwards was written by this call and not by an
        // earlier one in the same test.
        retorno.clear();
        TDataPacket pacote;
        resultado = servidor->SelecaoCliServ(QStringLiteral("select * from LISTA_REVISAO"), QString(),
                                             QStringLiteral("2026"), 2, modo, naoFeitos, false, retorno, pacote);
        TClientDataSet revisao;
        QStringList chassis;
        // The packet is loaded only when the server answers true. Chassis keep the packet's order
        // and repeats, so a vehicle selected twice would fail the comparison.
        if (resultado) {
            revisao.SetData(pacote);
            for (revisao.First(); !revisao.Eof(); revisao.Next()) {
                chassis.append(revisao.FieldByName(QStringLiteral("CHASSI")).AsString());
            }
        }
        return chassis;
    }

    TdmCACServer* servidor = nullptr;
    QString retorno;
    bool resultado = false;
};

TEST_F(SelecaoCliServ, AnEmptyListIsReported) {
    EXPECT_TRUE(Seleciona(0).isEmpty());
    EXPECT_FALSE(resultado);
    EXPECT_EQ(retorno, QStringLiteral("Nenhum veículo encontrado para revisão"));
}

TEST_F(SelecaoCliServ, DueByMileageOrByMonthsEachVehicleOnce) {
    // The same row is stored twice to prove that the result names the vehicle once. CH-500 differs
    // from it in customer, chassis and KM_MEDIA: mode 0 leaves it out, mode 1 takes both.
    Veiculo(901, "CH-1000", 1000);
    Veiculo(901, "CH-1000", 1000);
    Veiculo(902, "CH-500", 500);
    EXPECT_EQ(Seleciona(0), QStringList{"CH-1000"});
    EXPECT_TRUE(resultado);
    EXPECT_EQ(Seleciona(1), (QStringList{"CH-1000", "CH-500"}));
    EXPECT_TRUE(retorno.isEmpty());
}

TEST_F(SelecaoCliServ, AnApostropheInAChassisIsSelectedLikeAnyOther) {
    Aplicacao->SetMarca(QStringLiteral("GM"));
    Veiculo(903, "9BG'ONX1", 1000);
    EXPECT_EQ(Seleciona(0), QStringList{"9BG'ONX1"});
}

TEST_F(SelecaoCliServ, RevisionsWithoutServiceAreReportedAndDoneOnesLeftOut) {
    Veiculo(901, "CH-1000", 1000, "null");
    Veiculo(904, "CH-DONE", 1000);
    // The type 2 here equals the TIPO_REVISAO_SERVICO that Veiculo() writes, so this record marks
    // the revision of CH-DONE as done. CH-1000 has a null service and cannot be checked, so it
    // stays selected and is logged.
    Executa(QStringLiteral("insert into OFI_FICHA_PERIODICOS (CHASSI, TIPO_REVISAO, TIPO_LCTO, STATUS) values ('CH-DONE', "
                           "2, 'A', 'R')"));
    EXPECT_EQ(Seleciona(0, true), QStringList{"CH-1000"});
    EXPECT_EQ(retorno, QStringLiteral("O processamento não conseguiu verificar se alguns serviços foram realizados "
                                      "porque o serviço ref. a revisão não esta cadastrado. Verique o arquivo: "
                                      "Log_RevisoesRejeitadas.txt"));
    QFile log(QDir(banco.Folder()).filePath(QStringLiteral("Log_RevisoesRejeitadas.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One heading and one rejected vehicle; CH-DONE has service 310 and adds no line.
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_TRUE(linhas.at(0).startsWith(QStringLiteral("DESCRIÇÃO")));
    // The columns are 41, 25 and 40 characters wide, 106 in all. The description is trimmed before
    // it is padded: the stored text has a blank at both ends, and the 14 characters left get 27
    // blanks.
    EXPECT_EQ(linhas.at(1), QStringLiteral("Revisao 12 mil").leftJustified(41) + QStringLiteral("REV").leftJustified(25) +
                                QStringLiteral("NÃO CADASTRADA PARA O MODELO: ONIX").leftJustified(40));
}

}  // namespace
