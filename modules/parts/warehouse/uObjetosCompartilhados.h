#pragma once
// Objects shared with the suite's other programs through JSON.

#include <QString>
#include <vector>

// One line of a delivery box as the conference clerk confirmed it.
struct TItemConferencia {
    int Ordem = 0;
    int ItemEstoque = 0;
    int ItemEstoqueSub = 0;
    double QtdConferencia = 0;
    double Quantidade = 0;
    double QtdConferida = 0;
    QString Conferido;
    QString Conferencia;
    int NumeroNotaFiscal = 0;
    QString SerieNotaFiscal;
    QString TipoTransacao;
    int Contador = 0;
    QString Pedido;
    bool SemQuantidade = false;  // nothing of the line was found in the box
};

using TItensConferencia = std::vector<TItemConferencia>;
