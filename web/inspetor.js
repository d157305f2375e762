// The inspector beside the demo's canvas: a canvas of its own (id "inspetor"), the module's
// picture painted into it, and the pointer over it sent to the module as events. On by default in
// the interactive page, with a button to hide it; off in the scripted mode unless inspect=1.
// Touch works as the mouse: a tap is a click, a long press the backward click.
'use strict';

const kInspetorPonteiro = 0x10000;  // graph/platform/web/web.cpp: the pointer's events
const kInspetorDesfaz = 0x400000 + kInspetorPonteiro;
const kInspetorLongo = 500;  // ms: a press at least this long goes backward

// bRoteiro: the scripted mode; tParametros: the page's; pfnEvento(code): an event for the module.
function InspetorDaPagina(bRoteiro, tParametros, pfnEvento) {
  const bLigado = bRoteiro ? tParametros.get('inspect') === '1' : tParametros.get('inspect') !== '0';
  const cTela = document.querySelector('#tela');
  const c = document.createElement('canvas');
  c.id = 'inspetor';
  c.width = 640;
  c.height = 480;
  c.hidden = !bLigado;
  c.style.position = 'absolute';
  c.style.imageRendering = 'pixelated';
  c.style.touchAction = 'none';
  cTela.insertAdjacentElement('afterend', c);
  const ctx = c.getContext('2d', {alpha: false});

  // Beside the demo's canvas at the same size when the page is wide enough, below it and the
  // line of keys and buttons under it otherwise.
  const posiciona = () => {
    if (c.hidden) return;
    const r = cTela.getBoundingClientRect();
    const pRodape = document.querySelector('#rodape');
    const yAbaixo = pRodape ? Math.max(r.bottom, pRodape.getBoundingClientRect().bottom) : r.bottom;
    const bLado = r.right + r.width <= window.innerWidth;
    c.style.width = r.width + 'px';
    c.style.height = r.height + 'px';
    c.style.left = (bLado ? r.right + window.scrollX : r.left + window.scrollX) + 'px';
    c.style.top = (bLado ? r.top + window.scrollY : yAbaixo + window.scrollY) + 'px';
  };
  window.addEventListener('resize', () => setTimeout(posiciona, 0));
  setTimeout(posiciona, 0);

  // The picture's pixel under a pointer event.
  const ponto = (ev) => {
    const r = c.getBoundingClientRect();
    const x = Math.floor((ev.clientX - r.left) * c.width / r.width);
    const y = Math.floor((ev.clientY - r.top) * c.height / r.height);
    return x >= 0 && y >= 0 && x < c.width && y < c.height ? [x, y] : [1023, 1023];
  };
  const envia = (iBotao, [x, y]) => pfnEvento(kInspetorPonteiro + iBotao * 0x100000 + y * 1024 + x);
  let tToque = null;  // the touch being held: when it began and where
  c.addEventListener('contextmenu', (ev) => ev.preventDefault());
  c.addEventListener('pointerdown', (ev) => {
    ev.preventDefault();
    if (ev.pointerType === 'touch') {
      tToque = {t: performance.now(), p: ponto(ev)};
      return;
    }
    if (ev.button === 0) envia(ev.shiftKey ? 3 : 1, ponto(ev));
    if (ev.button === 2) envia(3, ponto(ev));
  });
  c.addEventListener('pointerup', (ev) => {
    if (ev.pointerType !== 'touch' || !tToque) return;
    envia(performance.now() - tToque.t >= kInspetorLongo ? 3 : 1, tToque.p);
    tToque = null;
  });
  c.addEventListener('pointermove', (ev) => {
    if (ev.pointerType !== 'touch') envia(0, ponto(ev));
  });
  c.addEventListener('pointerleave', () => envia(0, [1023, 1023]));
  window.addEventListener('keydown', (ev) => {
    if ((ev.ctrlKey || ev.metaKey) && !ev.altKey && ev.key.toLowerCase() === 'z' && !c.hidden) {
      ev.preventDefault();
      pfnEvento(kInspetorDesfaz);
    }
  });

  // Its buttons, with the page's others: hide or show, and undo.
  const pBotoes = document.querySelector('#telacheia');
  const bMostra = document.createElement('button');
  bMostra.type = 'button';
  bMostra.id = 'mostrainspetor';
  const rotulo = () => {
    bMostra.textContent = c.hidden ? 'Mostrar inspetor' : 'Esconder inspetor';
  };
  rotulo();
  bMostra.addEventListener('click', () => {
    bMostra.blur();
    c.hidden = !c.hidden;
    rotulo();
    posiciona();
  });
  const bDesfaz = document.createElement('button');
  bDesfaz.type = 'button';
  bDesfaz.id = 'desfazinspetor';
  bDesfaz.textContent = 'Desfazer regra';
  bDesfaz.addEventListener('click', () => {
    bDesfaz.blur();
    pfnEvento(kInspetorDesfaz);
  });
  if (pBotoes) {
    pBotoes.insertAdjacentElement('beforebegin', bDesfaz);
    bDesfaz.insertAdjacentElement('beforebegin', bMostra);
    bMostra.insertAdjacentText('afterend', ' ');
    bDesfaz.insertAdjacentText('afterend', ' ');
  }

  return {
    // The module runs it only when it was started with --inspect.
    ligado: () => bLigado || !bRoteiro,
    mostra: (vtuRgba, w, h) => {
      ctx.putImageData(new ImageData(new Uint8ClampedArray(vtuRgba), w, h), 0, 0);
      posiciona();
    },
  };
}
