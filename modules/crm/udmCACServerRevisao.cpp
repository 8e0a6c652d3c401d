// Periodic-service selection: which vehicles of the selection screen's list are due for a revision
// in a given month, by mileage, by age or both.

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cmath>

#include "core/utils/QORUtils.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "modules/crm/udmCACServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"

namespace {

struct TCampoRevisao {
    // Serves as the name in both the result table and the screen's list, as AdicionaVeiculoRevisao
    // copies from one to the other by this name.
    const char* nome;
    TFieldType tipo;
    int tamanho;
};

// Each name must also be a column of the query passed to SelecaoCliServ.
const TCampoRevisao kCamposRevisao[] = {
    {"CLIENTE", ftInteger, 0},         {"CHASSI", ftString, 20},         {"NOME", ftString, 40},
    {"MODELO_SERVICO", ftString, 7},   {"PLACA", ftString, 8},           {"DTA_AQUISICAO", ftDateTime, 0},
    {"DTA_PRIMEIRA_VENDA", ftDateTime, 0}, {"KM_MEDIA", ftInteger, 0},   {"MAODEOBRA", ftString, 25},
    {"SERVICO", ftInteger, 0},         {"KILOMETRAGEM", ftInteger, 0},   {"EMPRESA", ftInteger, 0},
    {"REVENDA", ftInteger, 0},         {"TIPO_REVISAO_SERVICO", ftInteger, 0},
};

const QString kMensagemRejeitadas = QStringLiteral(
    "O processamento não conseguiu verificar se alguns serviços foram realizados porque o serviço ref. a revisão "
    "não esta cadastrado. Verique o arquivo: Log_RevisoesRejeitadas.txt");

// The revision items of a maintenance cycle: kilometres and months.
struct TItemCiclo {
    // Zero in either measure means the item sets no limit by it, and the tests below skip that
    // measure.
    double km;
    int meses;
};

}  // namespace

void TdmCACServer::CriaTabelaRevisao(TClientDataSet& tabela) {
    for (const TCampoRevisao& campo : kCamposRevisao) {
        tabela.FieldDefs.Add(QLatin1String(campo.nome), campo.tipo, campo.tamanho);
    }
    // The key is what AdicionaVeiculoRevisao searches by, so the order of its fields must match
    // the order of the values given to FindKey.
    tabela.IndexDefs.Add(QStringLiteral("CHAVE"), QStringLiteral("CLIENTE;CHASSI"), ixPrimary | ixUnique);
    tabela.SetIndexName(QStringLiteral("CHAVE"));
    tabela.SetLogChanges(false);
    tabela.CreateDataSet();
}

// Adds the list's current row unless the customer and chassis are already there. The list can
// bring a vehicle more than once; the first row found due is the one kept.
void TdmCACServer::AdicionaVeiculoRevisao(TClientDataSet& tabela, TDataSet& veiculo) {
    if (tabela.FindKey({veiculo.FieldByName(QStringLiteral("CLIENTE")).Value(),
                        veiculo.FieldByName(QStringLiteral("CHASSI")).Value()})) {
        return;
    }
    tabela.Append();
    for (const TCampoRevisao& campo : kCamposRevisao) {
        tabela.FieldByName(QLatin1String(campo.nome)).SetValue(veiculo.FieldByName(QLatin1String(campo.nome)).Value());
    }
    tabela.Post();
}

// Runs the screen's select, tests each vehicle and returns the due ones in pcdsRevisao. Returns
// false only when the list is empty, and then leaves the packet untouched. True can come with an
// empty packet, and with a message in pRetorno when some services were not registered.
bool TdmCACServer::SelecaoCliServ(const QString& pFiltro, const QString& pValorFiltro1, const QString& pedtAnoSer,
                                  int pcbxMesSer, int pRgpSelecionarServicoPor, bool pChkNaoSelecionarServicoFeito,
                                  bool pchkServTodasRev, QString& pRetorno, TDataPacket& pcdsRevisao) {
    pRetorno.clear();
    const QString arquivoLog = Aplicacao->DirArquivos + QStringLiteral("Log_RevisoesRejeitadas.txt");
    // Rejected revisions: (model, description) -> labour code, in the order found.
    QList<std::tuple<QString, QString, QString>> rejeitadas;
    // Rejections are collected only under this option, so only then is the earlier log removed; a
    // run without rejections leaves no file behind.
    if (pChkNaoSelecionarServicoFeito && QFile::exists(arquivoLog)) {
        QFile::remove(arquivoLog);
    }
    TSQLDataSet& veiculos = *sdsSelCliServ;
    // The dataset is a member and may still be open from an earlier call; it must be closed before
    // its text is changed. It then stays open for the whole loop.
    veiculos.Close();
    veiculos.SetCommandText(pFiltro);
    veiculos.Open();
    if (veiculos.IsEmpty()) {
        veiculos.Close();
        pRetorno = QStringLiteral("Nenhum veículo encontrado para revisão");
        return false;
    }
    TClientDataSet revisao;
    CriaTabelaRevisao(revisao);
    // The month counts from zero, and the filter text, when present, replaces the value of the
    // combo. With "4" and year 2024 the reference date becomes 01/5/2024.
    const int mes = pValorFiltro1.isEmpty() ? pcbxMesSer : pValorFiltro1.toInt();
    const TDateTime referencia =
        StrToDate(QStringLiteral("01/") + QString::number(mes + 1) + QLatin1Char('/') + pedtAnoSer);
    const QString marca = Aplicacao->Marca();

    for (veiculos.First(); !veiculos.Eof(); veiculos.Next()) {
        const QString chassi = veiculos.FieldByName(QStringLiteral("CHASSI")).AsString();
        const QString maoDeObra = veiculos.FieldByName(QStringLiteral("MAODEOBRA")).AsString();
        TParams servicoChave;
        servicoChave.CreateParam(ftInteger, QStringLiteral("EMPRESA"))
            .SetAsInteger(veiculos.FieldByName(QStringLiteral("EMPRESA")).AsInteger());
        servicoChave.CreateParam(ftString, QStringLiteral("MAODEOBRA")).SetAsString(maoDeObra);
        servicoChave.CreateParam(ftString, QStringLiteral("CHASSI")).SetAsString(chassi);
        QString modeloServico;
        QString servico = veiculos.FieldByName(QStringLiteral("SERVICO")).AsString();
        // Replaces the list's service only when the lookup finds one. It reads servicoChave at the
        // moment of the call, so the parameters named in the SQL must be added first.
        const auto buscaServico = [&](const QString& sql) {
            TSQLDataSet& achado = Consulta(sql, servicoChave);
            if (!achado.IsEmpty()) {
                servico = achado.Fields(0).AsString();
            }
            achado.Close();
        };
        // The size test protects the access to the third character. The service model is then
        // taken from the chassis itself: "9BGRD08X" has G in third place and gives "RD08".
        if (marca == QLatin1String("GM") && chassi.size() >= 3 &&
            (chassi.at(2) == QLatin1Char('G') || chassi.at(2) == QLatin1Char('N'))) {
            modeloServico = chassi.mid(3, 4);
            servicoChave.CreateParam(ftString, QStringLiteral("MODELO_SERVICO")).SetAsString(modeloServico);
            buscaServico(QStringLiteral("select SERVICO from OFI_SERVICO where EMPRESA = :EMPRESA and MODELO_SERVICO = "
                                        ":MODELO_SERVICO and MAODEOBRA = :MAODEOBRA"));
        }
        if (marca == QLatin1String("FORD")) {
            TParam& modelo = servicoChave.FindParam(QStringLiteral("MODELO_SERVICO"))
                                 ? servicoChave.ParamByName(QStringLiteral("MODELO_SERVICO"))
                                 : servicoChave.CreateParam(ftString, QStringLiteral("MODELO_SERVICO"));
            modelo.SetAsString(veiculos.FieldByName(QStringLiteral("MODELO_SERVICO")).AsString());
            servicoChave.CreateParam(ftInteger, QStringLiteral("ANO_MODELO"))
                .SetAsInteger(veiculos.FieldByName(QStringLiteral("ANO_MODELO")).AsInteger());
            // Here the model year is part of the search too, unlike in the GM lookup.
            buscaServico(QStringLiteral("select SERVICO from OFI_SERVICO where EMPRESA = :EMPRESA and MODELO_SERVICO = "
                                        ":MODELO_SERVICO and MAODEOBRA = :MAODEOBRA and ANO_MODELO = :ANO_MODELO"));
        }
        if (modeloServico.isEmpty()) {
            modeloServico = veiculos.FieldByName(QStringLiteral("MODELO_SERVICO")).AsString();
        }
        if (pChkNaoSelecionarServicoFeito) {
            if (servico.isEmpty()) {
                // The history query needs a number, and an empty text has none. The vehicle is not
                // discarded: it still goes through the due test. The log gets one line per model
                // and description, with the labour code of the first case.
                servico = QStringLiteral("-1");
                const QString modelo = veiculos.FieldByName(QStringLiteral("MODELO")).AsString();
                const QString descricao = veiculos.FieldByName(QStringLiteral("DES_REVISAO_SERVICO")).AsString().trimmed();
                const bool repetida = std::any_of(rejeitadas.cbegin(), rejeitadas.cend(), [&](const auto& r) {
                    return std::get<0>(r) == modelo && std::get<1>(r) == descricao;
                });
                if (!repetida) {
                    rejeitadas.append({modelo, descricao, maoDeObra});
                }
            }
            TParams feito(servicoChave);
            feito.CreateParam(ftLargeint, QStringLiteral("SERVICO")).SetAsInteger(servico.toLongLong());
            // Shared start of both history queries, ending in "and" so that each adds its own
            // condition. An aggregate returns a row even without matches, so the count is read
            // without testing for an empty result.
            const QString historico = QStringLiteral(
                "select count(distinct AE.CHASSI) from OFI_ATENDIMENTO AE, OFI_ORDEM_SERVICO OS, OFI_SERVICO_OS SO "
                "where OS.EMPRESA = AE.EMPRESA and OS.REVENDA = AE.REVENDA and OS.CONTATO = AE.CONTATO and "
                "SO.EMPRESA = OS.EMPRESA and SO.REVENDA = OS.REVENDA and SO.NRO_OS = OS.NRO_OS and AE.CHASSI = "
                ":CHASSI and ");
            TSQLDataSet& mesma = Consulta(historico + QStringLiteral("AE.EMPRESA = :EMPRESA and SO.SERVICO = :SERVICO"),
                                          feito);
            int realizados = mesma.Fields(0).AsInteger();
            mesma.Close();
            // Only asked when the vehicle's own company shows nothing. Service codes belong to a
            // company, so the other companies' codes are found through the service model and
            // labour code instead of reusing this one.
            if (pchkServTodasRev && realizados == 0) {
                if (!feito.FindParam(QStringLiteral("MODELO_SERVICO"))) {
                    feito.CreateParam(ftString, QStringLiteral("MODELO_SERVICO"));
                }
                feito.ParamByName(QStringLiteral("MODELO_SERVICO")).SetAsString(modeloServico);
                TSQLDataSet& outras = Consulta(
                    historico + QStringLiteral("AE.EMPRESA <> :EMPRESA and SO.SERVICO in (select S.SERVICO from "
                                               "OFI_SERVICO S where S.EMPRESA = AE.EMPRESA and S.MODELO_SERVICO = "
                                               ":MODELO_SERVICO and S.MAODEOBRA = :MAODEOBRA)"),
                    feito);
                realizados = outras.Fields(0).AsInteger();
                outras.Close();
            }
            if (realizados > 0) {
                // Leaves before the cycle queries, which would be wasted on a vehicle already
                // served.
                continue;
            }
        }
        // The maintenance cycle of the vehicle's group.
        TSQLDataSet& grupo = Consulta(QStringLiteral("select coalesce(GRUPO_MANUTENCAO, 2) from OFI_FICHA_SEGUIMENTO "
                                                     "where CHASSI = :CHASSI"),
                                      servicoChave);
        TParams ciclo;
        // Group 2 is the default both for a null group and for a chassis without a record.
        ciclo.CreateParam(ftInteger, QStringLiteral("GRUPO")).SetAsInteger(grupo.IsEmpty() ? 2 : grupo.Fields(0).AsInteger());
        grupo.Close();
        ciclo.CreateParam(ftInteger, QStringLiteral("CICLO"))
            .SetAsInteger(veiculos.FieldByName(QStringLiteral("ID_CICLO_TAB_PERIODICO")).AsInteger());
        TSQLDataSet& itensCiclo = Consulta(QStringLiteral("select coalesce(KM, 0), coalesce(QTD_MESES, 0) from "
                                                          "OFI_CICLO_TAB_PERIODICOS_ITENS where ID_CICLO_TAB_PERIODICO = "
                                                          ":CICLO and GRUPO_MANUTENCAO = :GRUPO order by "
                                                          "TIPO_REVISAO_SERVICO"),
                                           ciclo);
        std::vector<TItemCiclo> itens;
        for (itensCiclo.First(); !itensCiclo.Eof(); itensCiclo.Next()) {
            itens.push_back({itensCiclo.Fields(0).AsFloat(), itensCiclo.Fields(1).AsInteger()});
        }
        itensCiclo.Close();

        // The months the vehicle has run up to the reference month (the helper counts them signed).
        const int meses =
            qAbs(DifMes(referencia, veiculos.FieldByName(QStringLiteral("DTA_PRIMEIRA_VENDA")).AsDateTime()));
        // The match is exact: a 12-month item is due only when the reference month is 12 months
        // from the first sale, not 11 or 13.
        const auto porMeses = [&](const TItemCiclo& item) { return item.meses > 0 && item.meses == meses; };
        bool vence = false;
        double media = 0;
        bool calcula = true;
        if (veiculos.FieldByName(QStringLiteral("DTA_EMISSAO")).IsNull()) {
            media = veiculos.FieldByName(QStringLiteral("KM_MEDIA")).AsFloat();
            if (media <= 0) {
                // Without a service order date or a monthly average there is no mileage to
                // estimate, so months alone decide, whatever selection mode was chosen.
                vence = std::any_of(itens.cbegin(), itens.cend(), porMeses);
                calcula = false;
            }
        } else {
            const TDateTime emissao = veiculos.FieldByName(QStringLiteral("DTA_EMISSAO")).AsDateTime();
            const double dias =
                emissao <= 0 ? 0
                             : std::trunc(emissao) -
                                   std::trunc(veiculos.FieldByName(QStringLiteral("DTA_PRIMEIRA_VENDA")).AsDateTime());
            // Average kilometres per 30 days between first sale and service order: 15,000 km in
            // 300 days gives 1,500. With less than a day between them the average is 0, which also
            // avoids the division by zero; no item can then match by mileage.
            media = dias < 1 ? 0
                             : std::nearbyint(veiculos.FieldByName(QStringLiteral("KILOMETRAGEM_OS")).AsFloat() / dias *
                                              30);
        }
        if (calcula) {
            // With 1,500 km a month and 20 months, 30,000 km are expected, and items from 28,500
            // up to but not including 31,500 match. As the window spans two months of use, a
            // 30,000 km item is picked in months 20 and 21. Mode 0 tests mileage, 1 age, and 2
            // accepts either.
            const double esperado = media * meses;
            for (const TItemCiclo& item : itens) {
                const bool porKm = (pRgpSelecionarServicoPor == 0 || pRgpSelecionarServicoPor == 2) && item.km > 0 &&
                                   item.km - media < esperado && item.km + media >= esperado;
                const bool porIdade = (pRgpSelecionarServicoPor == 1 || pRgpSelecionarServicoPor == 2) && porMeses(item);
                if (porKm || porIdade) {
                    vence = true;
                    break;
                }
            }
        }
        const TField& tipoRevisao = veiculos.FieldByName(QStringLiteral("TIPO_REVISAO_SERVICO"));
        // A second check, against the vehicle's record of periodic services, by revision type. It
        // runs only for vehicles found due, and a row without a type keeps its result.
        if (vence && pChkNaoSelecionarServicoFeito && !tipoRevisao.IsNull()) {
            TParams periodico;
            periodico.CreateParam(ftString, QStringLiteral("CHASSI")).SetAsString(chassi);
            periodico.CreateParam(ftInteger, QStringLiteral("TIPO")).SetAsInteger(tipoRevisao.AsInteger());
            TSQLDataSet& feita = Consulta(QStringLiteral("select count(*) from OFI_FICHA_PERIODICOS where CHASSI = "
                                                         ":CHASSI and TIPO_REVISAO = :TIPO and STATUS = 'R'"),
                                          periodico);
            vence = feita.Fields(0).AsInteger() == 0;
            feita.Close();
        }
        if (vence) {
            AdicionaVeiculoRevisao(revisao, veiculos);
        }
    }
    // Taken even when no vehicle was due, so the caller receives a table with its columns and no
    // rows.
    pcdsRevisao = revisao.Data();
    veiculos.Close();

    if (!rejeitadas.isEmpty()) {
        QFile arquivo(arquivoLog);
        if (arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            QTextStream saida(&arquivo);
            saida << PreencheEspacosDireita(QStringLiteral("DESCRIÇÃO"), 41)
                  << PreencheEspacosDireita(QStringLiteral("MÃO-DE-OBRA"), 16)
                  << PreencheEspacosDireita(QStringLiteral("MENSAGEM"), 40) << '\n';
            for (const auto& [modelo, descricao, maoDeObra] : rejeitadas) {
                saida << PreencheEspacosDireita(descricao, 41) << PreencheEspacosDireita(maoDeObra, 25)
                      << PreencheEspacosDireita(QStringLiteral("NÃO CADASTRADA PARA O MODELO: ") + modelo, 40) << '\n';
            }
        } else {
            // A failed write does not undo the selection: the due vehicles are already in
            // pcdsRevisao and the function still returns true.
            qWarning("SelecaoCliServ: cannot write %s", qUtf8Printable(arquivoLog));
        }
        pRetorno = kMensagemRejeitadas;
    }
    return true;
}
