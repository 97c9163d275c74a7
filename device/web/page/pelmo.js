// The station's page: the screen pelmo sends, drawn on a canvas; the keys sent back as the PC
// keyboard's; the tones and voice prompts played. doc/web-protocol.md has the messages.
'use strict';

(function () {
  const kRetryMs = 3000;
  const kKindRect = 1;
  const kKindSamples = 2;
  const kKindCells = 3;
  const kKindRuns = 4;
  const kKindFont = 5;
  const kRepeatedCell = 0x80;
  const kToneGain = 0.12;
  const kRepeatDelayMs = 500;
  const kRepeatEveryMs = 110;

  // What the tests read: rectangles drawn, tones and sample blocks played, stop messages.
  const counters = { rects: 0, tones: 0, samples: 0, stopped: 0 };
  window.pelmoPage = counters;

  const token = new URLSearchParams(window.location.search).get('t') || '';
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const statusText = document.getElementById('status');

  // The keys the program reads, by their place on the keyboard (KeyboardEvent.code): those of
  // the PC's US keyboard. F12 is the page's own (it saves the picture); F11 is left to the
  // browser, which makes the page fill the screen with it.
  const pcKeys = new Set([
    'Escape', 'Backspace', 'Tab', 'Enter', 'Space', 'Minus', 'Equal', 'BracketLeft',
    'BracketRight', 'Semicolon', 'Quote', 'Backquote', 'Backslash', 'IntlBackslash', 'Comma',
    'Period', 'Slash', 'Insert', 'Delete', 'Home', 'End', 'PageUp', 'PageDown', 'ArrowUp',
    'ArrowDown', 'ArrowLeft', 'ArrowRight', 'NumpadDecimal', 'NumpadSubtract', 'NumpadAdd',
    'NumpadMultiply', 'NumpadDivide', 'NumpadEnter',
  ]);
  for (let i = 0; i < 26; i++) pcKeys.add('Key' + String.fromCharCode(65 + i));
  for (let i = 0; i < 10; i++) pcKeys.add('Digit' + i).add('Numpad' + i);
  for (let i = 1; i <= 10; i++) pcKeys.add('F' + i);

  // ---- The picture ----------------------------------------------------------------------------

  // Rectangles are decoded side by side but drawn in the order they came: a later one may
  // cover an earlier one.
  let drawing = Promise.resolve();

  function drawRect(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const x = view.getUint16(1, true);
    const y = view.getUint16(3, true);
    const decoded = createImageBitmap(new Blob([bytes.subarray(9)], { type: 'image/png' }));
    decoded.catch(() => {});  // a broken rectangle is left out; the next whole picture mends it
    drawing = drawing
      .then(() => decoded)
      .then((picture) => {
        context.imageSmoothingEnabled = false;
        context.drawImage(picture, x, y);
        picture.close();
        counters.rects++;
      })
      .catch(() => {});
  }

  // The font and the 16 colours, as pelmo sent them: the text cells are drawn with them.
  const font = { width: 8, height: 14, glyphs: null, colours: [] };

  function takeFont(bytes) {
    font.width = bytes[1];
    font.height = bytes[2];
    font.colours = [];
    for (let i = 0; i < 16; i++) {
      const at = 3 + 3 * i;
      font.colours.push([bytes[at], bytes[at + 1], bytes[at + 2]]);
    }
    font.glyphs = bytes.slice(3 + 48, 3 + 48 + 256 * font.height);
  }

  function putColour(data, at, colour) {
    const rgb = font.colours[colour & 15];
    data[at] = rgb[0];
    data[at + 1] = rgb[1];
    data[at + 2] = rgb[2];
    data[at + 3] = 255;
  }

  // One segment of text cells: `count` cells from (row, col), each its character in its colours.
  function drawCellSegment(bytes, row, col, count, cellsAt, repeated) {
    const width = font.width;
    const height = font.height;
    const image = context.createImageData(count * width, height);
    for (let i = 0; i < count; i++) {
      const cell = cellsAt + (repeated ? 0 : 2 * i);
      const glyph = bytes[cell] * height;
      const fg = bytes[cell + 1] & 15;
      const bg = bytes[cell + 1] >> 4;
      for (let y = 0; y < height; y++) {
        const line = font.glyphs[glyph + y];
        for (let x = 0; x < width; x++) {
          putColour(image.data, 4 * (y * count * width + i * width + x),
                    (line & (0x80 >> x)) !== 0 ? fg : bg);
        }
      }
    }
    context.putImageData(image, col * width, row * height);
  }

  function drawCells(bytes) {
    if (!font.glyphs) return;
    let at = 1;
    while (at + 3 <= bytes.length) {
      const row = bytes[at];
      const col = bytes[at + 1];
      const repeated = (bytes[at + 2] & kRepeatedCell) !== 0;
      const count = bytes[at + 2] & ~kRepeatedCell;
      at += 3;
      const size = 2 * (repeated ? 1 : count);
      if (count === 0 || at + size > bytes.length) return;
      drawCellSegment(bytes, row, col, count, at, repeated);
      at += size;
    }
  }

  // A rectangle's pixels row by row as runs of one colour: the colour in a byte's upper half,
  // the length less one in its lower half, a lower half of 15 saying the next byte adds to 16.
  function drawRuns(bytes) {
    if (!font.glyphs) return;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const x = view.getUint16(1, true);
    const y = view.getUint16(3, true);
    const width = view.getUint16(5, true);
    const height = view.getUint16(7, true);
    if (width === 0 || height === 0) return;
    const image = context.createImageData(width, height);
    const total = width * height;
    let done = 0;
    for (let at = 9; at < bytes.length && done < total; at++) {
      const colour = bytes[at] >> 4;
      let length = (bytes[at] & 15) + 1;
      if (length === 16 && at + 1 < bytes.length) length = 16 + bytes[++at];
      for (const end = Math.min(total, done + length); done < end; done++) {
        putColour(image.data, 4 * done, colour);
      }
    }
    context.putImageData(image, x, y);
  }

  // Text cells and runs are drawn at once, yet after any rectangle still being decoded.
  function drawInTurn(draw, bytes) {
    drawing = drawing
      .then(() => {
        draw(bytes);
        counters.rects++;
      })
      .catch(() => {});
  }

  // Whole factors keep every pixel of the PC's picture the same size, so where the window has
  // room for the picture at one pixel a pixel (in the page's own pixels) the largest whole
  // factor of the display's pixels is taken; a window too small for that, such as a phone's,
  // gets the picture scaled smoothly to fit instead, keeping its shape.
  function fitScreen() {
    const stage = document.getElementById('stage');
    const width = stage.clientWidth;
    const height = stage.clientHeight;
    const ratio = window.devicePixelRatio || 1;
    const whole = Math.floor(Math.min((width * ratio) / canvas.width,
                                      (height * ratio) / canvas.height));
    let scale = whole / ratio;
    const fits = scale >= 1;
    if (!fits) scale = Math.min(width / canvas.width, height / canvas.height);
    canvas.classList.toggle('whole', fits);
    canvas.style.width = canvas.width * scale + 'px';
    canvas.style.height = canvas.height * scale + 'px';
  }

  // ---- Sound ----------------------------------------------------------------------------------

  let audio = null;
  let muted = false;
  let tone = null;   // the tone sounding now: the PC's speaker plays one at a time
  let queueEnd = 0;  // where the next voice samples start, in the audio context's time

  // Browsers let a page's sound start only after the user has pressed or clicked something, so
  // the context is made (or woken) at each key and click until it runs.
  function startAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (!audio) audio = new Context();
    if (!muted && audio.state === 'suspended') audio.resume().catch(() => {});
  }

  // Sound that cannot play now is dropped, not kept for later: it belongs to the screen of its
  // moment.
  function audioReady() {
    if (!audio) startAudio();
    return audio !== null && audio.state === 'running' && !muted;
  }

  function playTone(hz, seconds) {
    if (!audioReady() || !(hz > 0) || !(seconds > 0)) return;
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = hz;
    gain.gain.value = kToneGain;
    oscillator.connect(gain).connect(audio.destination);
    const now = audio.currentTime;
    if (tone) tone.stop(now);
    oscillator.start(now);
    oscillator.stop(now + seconds);
    oscillator.addEventListener('ended', () => {
      if (tone === oscillator) tone = null;
    });
    tone = oscillator;
    counters.tones++;
  }

  function playSamples(bytes) {
    if (!audioReady() || bytes.length < 7) return;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const rate = view.getUint32(1, true);
    const count = Math.floor((bytes.length - 5) / 2);
    let buffer;
    try {
      buffer = audio.createBuffer(1, count, rate);
    } catch (error) {
      return;  // a rate the browser cannot play
    }
    const channel = buffer.getChannelData(0);
    for (let i = 0; i < count; i++) channel[i] = view.getInt16(5 + 2 * i, true) / 32768;
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    const start = Math.max(audio.currentTime, queueEnd);
    source.start(start);
    queueEnd = start + buffer.duration;
    counters.samples++;
  }

  function showMute() {
    const button = document.getElementById('mute');
    button.textContent = muted ? 'Sound off' : 'Sound on';
    button.setAttribute('aria-pressed', String(muted));
  }

  function toggleMute() {
    muted = !muted;
    if (muted && audio) audio.suspend().catch(() => {});
    if (!muted) startAudio();
    queueEnd = 0;
    showMute();
  }

  // ---- NumLock --------------------------------------------------------------------------------

  // The six step keys tune only from the cursor block with NumLock on, as on the PC, so every
  // key sent says whether NumLock is on. The truth is the keyboard's, where the page can learn
  // it: from getModifierState("NumLock") once that has said "on" at least once (a browser that
  // cannot tell says "off" always, so an "off" alone proves nothing), and from the keypad's
  // digit keys, whose key is a digit or a cursor key as NumLock (and Shift) make it. Where the
  // browser cannot tell (a phone, a tablet, some browsers) the page's own switch stands in for
  // the lock, on at first as the PC started; the NumLock key then switches it. A click on the
  // switch is the user's word and stands until the keyboard tells something new (its NumLock
  // state changes): a laptop without a NumLock key, whose browser reports the lock off for
  // good, can still tune with the step keys. The switch always shows the state the keys are
  // sent with.
  const numLock = {
    reports: false,   // getModifierState has said "on" once
    keyboard: null,   // what the keyboard last told, or null before it told anything
    chosen: true,     // the page's own switch
    choiceStands: true,
  };

  function numLockNow() {
    if (numLock.choiceStands || numLock.keyboard === null) return numLock.chosen;
    return numLock.keyboard;
  }

  function showNumLock() {
    const on = numLockNow();
    const button = document.getElementById('numlock');
    button.textContent = on ? 'NumLock on' : 'NumLock off';
    button.setAttribute('aria-pressed', String(on));
  }

  const keypadDigit = /^Numpad[0-9]$|^NumpadDecimal$/;
  const cursorMeanings = new Set([
    'Home', 'End', 'PageUp', 'PageDown', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
    'Insert', 'Delete', 'Clear',
  ]);

  // What one key event tells of the keyboard's NumLock: true, false or null for nothing.
  function numLockTold(event) {
    const reported = event.getModifierState && event.getModifierState('NumLock');
    if (reported) numLock.reports = true;
    if (numLock.reports) return Boolean(reported);
    if (!keypadDigit.test(event.code)) return null;
    if (cursorMeanings.has(event.key)) return event.shiftKey;
    if (event.key.length === 1) return !event.shiftKey;
    return null;
  }

  function noteNumLock(event) {
    const told = numLockTold(event);
    if (told === null || told === numLock.keyboard) return;
    numLock.keyboard = told;
    numLock.choiceStands = false;
    showNumLock();
  }

  function toggleNumLock() {
    numLock.chosen = !numLockNow();
    numLock.choiceStands = true;
    showNumLock();
  }

  const stepCodes = new Set(['Insert', 'Delete', 'Home', 'End', 'PageUp', 'PageDown']);

  // A step key pressed with NumLock off does not tune: the switch shows why for a moment.
  function flagNumLockOff(code, on) {
    if (on || !stepCodes.has(code)) return;
    const button = document.getElementById('numlock');
    button.classList.remove('flag');
    void button.offsetWidth;  // restarts the animation
    button.classList.add('flag');
  }

  // ---- Keys -----------------------------------------------------------------------------------

  let socket = null;

  function sendKey(code, key, shift, numlock) {
    flagNumLockOff(code, numlock);
    if (!socket || socket.readyState !== WebSocket.OPEN) return;
    socket.send(JSON.stringify({
      type: 'key', code, key, shift, ctrl: false, alt: false, numlock,
    }));
  }

  let saved = 0;

  // The picture as F12 saves it in the station, here into the browser's downloads.
  function savePicture() {
    const link = document.createElement('a');
    link.href = 'screen.png?t=' + encodeURIComponent(token);
    link.download = 'pelmo-screen-' + ++saved + '.png';
    document.body.appendChild(link);
    link.click();
    link.remove();
  }

  // Chords with Ctrl, Alt or the desktop's key are left to the browser (reload, zoom, back, its
  // address bar): the program reads none of them, and Ctrl makes control characters of the
  // letters on the PC (Ctrl+M is Enter, which keys the transmitter).
  function onKeyDown(event) {
    startAudio();
    if (event.code === 'NumLock') {
      if (!numLock.reports && !event.repeat) toggleNumLock();
      return;
    }
    noteNumLock(event);
    if (event.ctrlKey || event.altKey || event.metaKey || event.isComposing) return;
    if (event.code === 'F12') {
      event.preventDefault();
      if (!event.repeat) savePicture();
      return;
    }
    if (pcKeys.has(event.code)) {
      event.preventDefault();
      sendKey(event.code, event.key, event.shiftKey, numLockNow());
    } else if (isTypedKey(event)) {
      event.preventDefault();
      sendKey('', event.key, event.shiftKey, numLockNow());
    }
  }

  // A phone's or tablet's on-screen keyboard names no place on a keyboard: its keys go by what
  // they type, a character or Enter, Backspace, ESC.
  const typedNames = new Set(['Enter', 'Backspace', 'Escape', 'Tab']);

  function isTypedKey(event) {
    if (event.code !== '' && event.code !== 'Unidentified') return false;
    return typedNames.has(event.key) || /^[ -~]$/.test(event.key);
  }

  // Some on-screen keyboards tell nothing at the key (Android's say "Unidentified" while they
  // compose) and only put their text into the field they type into: the hidden field that the
  // Keyboard button opens them on. Keys taken at keydown put nothing there.
  function onTyped(event) {
    const field = event.target;
    for (const character of field.value) {
      if (/^[ -~]$/.test(character)) sendKey('', character, false, numLockNow());
    }
    field.value = '';
  }

  function openKeyboard() {
    const field = document.getElementById('typing');
    field.value = '';
    field.focus();
  }

  // The browser tells the new NumLock state once its key has been let go.
  function onKeyUp(event) {
    if (event.code === 'NumLock' || numLock.reports) noteNumLock(event);
  }

  // An on-screen key sends the cursor block's key with NumLock on, as a finger on the PC's key
  // would, and repeats while it is held as the keyboard does.
  function keepFocusOff(button) {
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  function wireButton(button) {
    const code = button.dataset.code;
    keepFocusOff(button);
    const press = () => sendKey(code, code, false, true);
    let delay = 0;
    let every = 0;
    let repeated = false;
    const stop = () => {
      clearTimeout(delay);
      clearInterval(every);
    };
    button.addEventListener('pointerdown', (event) => {
      startAudio();
      event.preventDefault();  // keeps the focus, and the keys, on the page
      stop();
      repeated = false;
      delay = setTimeout(() => {
        repeated = true;
        press();
        every = setInterval(press, kRepeatEveryMs);
      }, kRepeatDelayMs);
    });
    for (const end of ['pointerup', 'pointercancel', 'pointerleave']) {
      button.addEventListener(end, stop);
    }
    button.addEventListener('click', () => {
      startAudio();
      button.blur();
      if (!repeated) press();
      repeated = false;
    });
  }

  function wireSwitch(id, action) {
    const button = document.getElementById(id);
    keepFocusOff(button);
    button.addEventListener('click', () => {
      startAudio();
      button.blur();
      action();
    });
  }

  // ---- The connection -------------------------------------------------------------------------

  let stopped = false;

  function showStatus(text, state) {
    statusText.textContent = text;
    statusText.dataset.state = state;
  }

  function onText(text) {
    let message;
    try {
      message = JSON.parse(text);
    } catch (error) {
      return;
    }
    if (message.type === 'hello') {
      if (message.width > 0 && message.height > 0 &&
          (canvas.width !== message.width || canvas.height !== message.height)) {
        canvas.width = message.width;
        canvas.height = message.height;
        fitScreen();
      }
      queueEnd = 0;
    } else if (message.type === 'tone') {
      playTone(Number(message.hz), Number(message.seconds));
    } else if (message.type === 'stopped') {
      stopped = true;
      const said = typeof message.message === 'string' ? message.message.trim() : '';
      // The last picture came before this; it is shown before the page says so.
      drawing = drawing.then(() => {
        showStatus(said ? 'The station has stopped\n' + said : 'The station has stopped',
                   'stopped');
        counters.stopped++;
      });
    }
  }

  function onBinary(buffer) {
    const bytes = new Uint8Array(buffer);
    if (bytes.length === 0) return;
    if (bytes[0] === kKindRect && bytes.length > 9) drawRect(bytes);
    if (bytes[0] === kKindCells) drawInTurn(drawCells, bytes);
    if (bytes[0] === kKindRuns && bytes.length >= 9) drawInTurn(drawRuns, bytes);
    if (bytes[0] === kKindFont && bytes.length >= 3 + 48 + 256 * bytes[2]) takeFont(bytes);
    if (bytes[0] === kKindSamples) playSamples(bytes);
  }

  // The WebSocket beside the page, over wss: when the page came over https: (a TLS proxy in
  // front of pelmo), and on the page's own path so that a proxy may serve it below a prefix.
  function socketUrl() {
    const url = new URL('ws?t=' + encodeURIComponent(token), window.location.href);
    url.protocol = window.location.protocol === 'https:' ? 'wss:' : 'ws:';
    return url.href;
  }

  function connect() {
    socket = new WebSocket(socketUrl());
    socket.binaryType = 'arraybuffer';
    socket.addEventListener('open', () => showStatus('connected', 'connected'));
    socket.addEventListener('message', (event) => {
      if (typeof event.data === 'string') onText(event.data);
      else onBinary(event.data);
    });
    socket.addEventListener('close', () => {
      socket = null;
      if (stopped) return;
      showStatus('disconnected', 'disconnected');
      setTimeout(connect, kRetryMs);
    });
  }

  // ---- Start ----------------------------------------------------------------------------------

  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('keyup', onKeyUp);
  document.querySelectorAll('button[data-code]').forEach(wireButton);
  wireSwitch('numlock', toggleNumLock);
  wireSwitch('mute', toggleMute);
  wireSwitch('save', savePicture);
  document.getElementById('keyboard').addEventListener('click', () => {
    startAudio();
    openKeyboard();
  });
  document.getElementById('typing').addEventListener('input', onTyped);
  if (window.ResizeObserver) new ResizeObserver(fitScreen).observe(document.getElementById('stage'));
  window.addEventListener('resize', fitScreen);
  showNumLock();
  showMute();
  fitScreen();
  connect();
})();
