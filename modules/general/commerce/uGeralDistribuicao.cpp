/*
 * Spreads contacts over sellers: it goes through a packet of customers one by one, finds a seller
 * and a starting date for each and passes the finished contact to the Grava callback. A seller
 * tied to the customer is tried first, and the rotating list fills in when there is none. One
 * record, c, is refilled for each customer and copied for each contact, so whatever is set per
 * customer must be reset on every turn. An empty list stops the run at the first customer who
 * needs it.
 */
#include "modules/general/commerce/uGeralDistribuicao.h"

#include <QStringList>
#include <nlohmann/json.hpp>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "platform/data/Field.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/Exceptions.h"

namespace {

// The default also covers a column the packet does not have, since customer rows come in more than
// one layout.
int Inteiro(const TDataSet& ds, const char* campo, int padrao) {
    const TField* f = ds.FindField(QLatin1String(campo));
    return f && !f->IsNull() ? f->AsInteger() : padrao;
}

// Working days of the session branch for 120 days from Inicio.
QList<TDateTime> CalendarioDeTrabalho(TDateTime Inicio) {
    QList<TDateTime> dias;
    for (const QVariantList& linha :
         LinhasSQL(QStringLiteral("select DTA_CALENDARIO from GER_CALENDARIO where EMPRESA = :EMPRESA and REVENDA = "
                                  ":REVENDA and TIPO_DA_DATA = 'N' and DTA_CALENDARIO between :INICIO and :FIM "
                                  "order by DTA_CALENDARIO"),
                   TValoresSQL()
                       .Sessao()
                       .Data(QStringLiteral("INICIO"), Inicio)
                       .Data(QStringLiteral("FIM"), Inicio + 120)
                       .Params)) {
        dias.append(VariantAsDateTime(linha.at(0)));
    }
    return dias;
}

QList<TVendedorCliente> VendedoresDosClientes(const TDataPacket& packet) {
    if (packet.IsNull()) {
        return {};
    }
    TClientDataSet ds;
    ds.SetData(packet);
    QList<TVendedorCliente> linhas;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        linhas.append({Inteiro(ds, "EMPRESA", 0), Inteiro(ds, "REVENDA", 0), Inteiro(ds, "VENDEDOR", 0),
                       Inteiro(ds, "CLIENTE", 0)});
    }
    return linhas;
}

// The customer's chassis and pending repair contact: of the customer row, or of the customer's
// first vehicle.
void VeiculoDoCliente(const TClientDataSet& cliente, TClientDataSet& veiculos, TContatoCampanha& c) {
    // Clears what the previous customer left in c; without this, a customer with no vehicle would
    // take over another's chassis.
    c.Chassi.clear();
    c.ContatoReparoPendente = c.EmpresaReparoPendente = c.RevendaReparoPendente = -1;
    // The presence of the column decides, not its value: when the packet has CONTATO everything
    // comes from the customer row and veiculos is not looked at.
    if (cliente.FindField(QStringLiteral("CONTATO"))) {
        c.Chassi = cliente.FieldByName(QStringLiteral("CHASSI")).AsString();
        c.ContatoReparoPendente = Inteiro(cliente, "CONTATO", -1);
        c.EmpresaReparoPendente = Inteiro(cliente, "EMPRESA_ORIGEM", -1);
        c.RevendaReparoPendente = Inteiro(cliente, "REVENDA_ORIGEM", -1);
        return;
    }
    if (!veiculos.Active()) {
        return;
    }
    const QString codigo = cliente.FieldByName(QStringLiteral("CLIENTE")).AsString();
    for (veiculos.First(); !veiculos.Eof(); veiculos.Next()) {
        if (veiculos.FieldByName(QStringLiteral("CLIENTE")).AsString() != codigo) {
            continue;
        }
        c.Chassi = veiculos.FieldByName(QStringLiteral("CHASSI")).AsString();
        // The search ends at the customer's first vehicle in packet order. Its chassis is taken
        // even without a pending contact, in which case the three codes stay -1.
        if (Inteiro(veiculos, "CONTATO_REPARO_PEND", 0) > 0) {
            c.ContatoReparoPendente = Inteiro(veiculos, "CONTATO_REPARO_PEND", -1);
            c.EmpresaReparoPendente = Inteiro(veiculos, "EMPRESA", -1);
            c.RevendaReparoPendente = Inteiro(veiculos, "REVENDA", -1);
        }
        return;
    }
}

// Takes chassis and revision type from c, so both must be set before the call. Origin R compares
// those two and puts no condition on SITUACAO, so a contact counts whatever its situation; other
// origins count only contacts in situation A with the same type, subtype, form and traffic origin.
bool TemContatoAberto(const TContatoCampanha& c) {
    TValoresSQL valores = TValoresSQL().Sessao();
    valores.Inteiro(QStringLiteral("CLIENTE"), c.Cliente).Texto(QStringLiteral("ORIGEM"), c.Origem);
    QString sql = QStringLiteral("select count(*) from CAC_CONTATO where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                                 "and CLIENTE = :CLIENTE and ORIGEM = :ORIGEM");
    if (c.Origem != QLatin1String("R")) {
        sql += QStringLiteral(" and SITUACAO = 'A' and TIPO_CONTATO = :TIPO and SUB_TIPO_CONTATO = :SUBTIPO and "
                              "FORMA_CONTATO = :FORMA and ORIGEM_TRAFEGO = :TRAFEGO");
        valores.Inteiro(QStringLiteral("TIPO"), c.TipoContato)
            .Inteiro(QStringLiteral("SUBTIPO"), c.SubTipoContato)
            .Inteiro(QStringLiteral("FORMA"), c.FormaContato)
            .Inteiro(QStringLiteral("TRAFEGO"), c.OrigemTrafego);
    } else {
        sql += QStringLiteral(" and TIPO_REVISAO_SERVICO = :REVISAO and CHASSI = :CHASSI");
        valores.Inteiro(QStringLiteral("REVISAO"), c.TipoRevisaoServico).Texto(QStringLiteral("CHASSI"), c.Chassi);
    }
    return PrimeiroValorSQL(sql, valores.Params).toInt() > 0;
}

// The rotating list of sellers; an empty list leaves a customer without a seller.
class TRodizio {
public:
    TRodizio(const QString& lista, TJSONCallback* cbPfMensagem) : cb_(cbPfMensagem) {
        // Blank lines are skipped, so a trailing line break does not add a seller 0. A seller
        // listed twice gets two turns per round.
        for (const QString& linha : lista.split(QLatin1Char('\n'))) {
            if (!linha.trimmed().isEmpty()) {
                vendedores_.append(linha.trimmed().toInt());
            }
        }
    }
    // Does not move the turn, so repeated calls for one customer name the same seller until Avanca
    // is called.
    int Atual(int Cliente) const {
        if (vendedores_.isEmpty()) {
            if (cb_) {
                cb_->Execute(nlohmann::json(
                    QStringLiteral("mtError#$#Nenhum vendedor encontrado para o cliente %1 e a lista de vendedores "
                                   "está vazia.")
                        .arg(Cliente)
                        .toStdString()));
            }
            // Leaves before the read below, which needs at least one seller in the list.
            Abort();
        }
        return vendedores_.at(i_);
    }
    void Avanca() {
        if (!vendedores_.isEmpty()) {
            // The remainder wraps the position around: with three sellers it runs 0, 1, 2, 0.
            i_ = (i_ + 1) % vendedores_.size();
        }
    }

private:
    QList<int> vendedores_;
    int i_ = 0;
    TJSONCallback* cb_;
};

}  // namespace

void DistribuiContatos(const TDistribuicaoContatos& d, TJSONCallback* cbPfMensagem, const TGravaContato& Grava) {
    const bool porLimite =
        PrimeiroValorSQL(QStringLiteral("select UTILIZAR_NRO_CONTATOS from CAC_PARAMETRO where EMPRESA = :EMPRESA "
                                        "and REVENDA = :REVENDA"),
                         TValoresSQL().Sessao().Params)
            .toString() == QLatin1String("S");
    // Read once for the whole run, and only when the parameter is S, because nothing else uses the
    // calendar.
    const QList<TDateTime> calendario = porLimite ? CalendarioDeTrabalho(StrToDate(d.pDataInicialContato))
                                                  : QList<TDateTime>();
    TClientDataSet clientes;
    clientes.SetData(d.pClientes);
    TClientDataSet veiculos;
    if (!d.pVeiculos.IsNull()) {
        veiculos.SetData(d.pVeiculos);
    }
    const QList<TVendedorCliente> vendedoresCliente = VendedoresDosClientes(d.pcdsVenCliente);
    TRodizio rodizio(d.plstVendedorCampanha, cbPfMensagem);

    TContatoCampanha c;
    c.Origem = d.psLcOrigem;
    c.TipoRevisaoServico = d.piLcTipoRevisaoServico;
    c.TipoContato = d.piLcTipoContato;
    c.SubTipoContato = d.piLcSubTipoContato;
    c.FormaContato = d.piLcFormaContato;
    c.OrigemTrafego = d.piLcOrigemTrafego;
    c.AnoAgenda = d.piLcAno;
    c.MesAgenda = d.piLcMes;
    for (clientes.First(); !clientes.Eof(); clientes.Next()) {
        c.Cliente = Inteiro(clientes, "CLIENTE", 0);
        if (d.psLcOrigem == QLatin1String("R")) {
            c.TipoRevisaoServico = Inteiro(clientes, "TIPO_REVISAO_SERVICO", 0);
        }
        VeiculoDoCliente(clientes, veiculos, c);
        if (d.pckbVerificarContatoAberto && TemContatoAberto(c)) {
            continue;
        }
        int vendedor = BuscaVendedorCliente(
            c.Cliente, d.pedtSelVendedorCampanha, d.ListaDepartamentos,
            d.PrioridadeEncaminhamento == TPrioridadeEncaminhamento::VendedorCadastroCliente,
            static_cast<int>(d.TipoEncaminhamento), vendedoresCliente, d.pckbEncaminharUltimoUsuario);
        const bool achou = vendedor >= 1;
        // Asked only on demand, so an empty list matters only when a customer without a seller
        // needs one. A campaign with destination M and no search for a free day does not ask at
        // all.
        const auto vendedorDoContato = [&] { return achou ? vendedor : rodizio.Atual(c.Cliente); };
        // Set back for each customer, because the search below may have left the previous
        // customer's free day in c. When no day above 0 is found, this start date stands.
        c.DataInicialContato = d.pDataInicialContato;
        if (porLimite) {
            const TDateTime dia = BuscaDiaLivreVendedor(vendedorDoContato(), calendario);
            if (dia > 0) {
                c.DataInicialContato = DateToStr(dia);
            }
        }
        c.PeriodoRespostaQues = 0;
        c.QuestionarioResp.clear();
        if (!d.pedtSelCampanha.isEmpty()) {
            // The campaign gives description and origin.
            const auto contatoCampanha = [&](int vendedorCampanha) {
                TContatoCampanha campanha = c;
                campanha.Empresa = Aplicacao->Empresa;
                campanha.Revenda = Aplicacao->Revenda;
                campanha.Campanha = d.pCampanha;
                campanha.Descricao.clear();
                campanha.Origem.clear();
                campanha.Vendedor = vendedorCampanha;
                Grava(campanha);
            };
            // T writes two contacts, one for the seller and one for the session user. A writes
            // only the first, M only the second, which takes no turn in the rotation; another
            // destination writes none.
            if (d.pDestino == QLatin1String("A") || d.pDestino == QLatin1String("T")) {
                contatoCampanha(vendedorDoContato());
                rodizio.Avanca();
            }
            if (d.pDestino == QLatin1String("M") || d.pDestino == QLatin1String("T")) {
                contatoCampanha(Aplicacao->VendedorUsuario);
            }
            continue;
        }
        TContatoCampanha contato = c;
        contato.Campanha = 0;
        contato.Descricao = d.pedtDescricaoContatoGerado;
        if (d.psLcOrigem == QLatin1String("R")) {
            contato.Descricao += BuscaDescricaoRevisao(c.TipoRevisaoServico);
        }
        const int empresaOrigem = Inteiro(clientes, "EMPRESA_ORIGEM", 0);
        const int revendaOrigem = Inteiro(clientes, "REVENDA_ORIGEM", 0);
        // The contact goes to the company and branch of origin only for a revision with both codes
        // known and no seller found for the customer; its seller then comes from the rotation.
        const bool naOrigem = d.psLcOrigem == QLatin1String("R") && c.TipoRevisaoServico > 0 && empresaOrigem > 0 &&
                              revendaOrigem > 0 && !achou;
        contato.Empresa = naOrigem ? empresaOrigem : Aplicacao->Empresa;
        contato.Revenda = naOrigem ? revendaOrigem : Aplicacao->Revenda;
        contato.Vendedor = vendedorDoContato();
        Grava(contato);
        // The turn passes even when the customer had a seller: with the list 10, 20 and a first
        // customer served by seller 5, a second customer without one gets 20.
        rodizio.Avanca();
    }
}
