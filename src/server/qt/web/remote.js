// The browser remote's page: draws the desk screen that the remote relays,
// and sends pen, buttons and keys back. Every event carries the page's clock
// (performance.now()), by which the remote drops input that arrives too late
// and measures how long a button or the pen was held.
"use strict";

(() => {
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d");
  const stateLine = document.getElementById("state");
  const role = document.getElementById("role");
  const pinForm = document.getElementById("pin-form");
  const pinField = document.getElementById("pin");
  const pinNote = document.getElementById("pin-note");
  const keysField = document.getElementById("keys");

  const screen = new Uint16Array(DESK_PIXELS);
  const image = context.createImageData(DESK_WIDTH, DESK_HEIGHT);
  let socket = null;
  let operates = false;
  // Kept in the page's memory only, to operate again after a reconnection.
  let acceptedPin = "";
  let scale = 1;
  let framesDrawn = 0;
  let drawnAt = 0;
  let screenMessages = 0;
  let drawPending = false;
  let drawWaiters = [];

  // --- the picture ---------------------------------------------------------

  // The largest whole number of the display's own pixels per desk pixel that
  // fits the room left for the screen: a phone of three pixels to the CSS
  // pixel shows the desk sharp at 4 where CSS pixels would allow only 1.
  function fitScreen() {
    const box = document.getElementById("screen-box").getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    scale = Math.max(1, Math.floor(Math.min(box.width * ratio / DESK_WIDTH,
                                            box.height * ratio / DESK_HEIGHT)));
    const width = DESK_WIDTH * scale / ratio, height = DESK_HEIGHT * scale / ratio;
    canvas.style.width = width + "px";
    canvas.style.height = height + "px";
    // Centred on whole pixels of the display, so no desk pixel straddles two.
    canvas.style.left = Math.floor((box.width - width) / 2 * ratio) / ratio + "px";
    canvas.style.top = Math.floor((box.height - height) / 2 * ratio) / ratio + "px";
  }
  window.addEventListener("resize", fitScreen);

  // An update is drawn at once, so a lone change (the desk's answer to a
  // press) shows without waiting for the display's next frame; updates that
  // follow within a frame of the last draw are drawn once, at the next frame.
  const FRAME_MS = 16;
  let lastPaint = -FRAME_MS;
  function paint() {
    toRgba(screen, image.data);
    context.putImageData(image, 0, 0);
    framesDrawn++;
    lastPaint = performance.now();
    drawnAt = performance.timeOrigin + lastPaint;
    const waiters = drawWaiters;
    drawWaiters = [];
    for (const resolve of waiters) resolve(drawnAt);
  }

  function draw() {
    if (drawPending) return;
    if (performance.now() - lastPaint >= FRAME_MS) {
      paint();
      return;
    }
    drawPending = true;
    requestAnimationFrame(() => {
      drawPending = false;
      paint();
    });
  }

  function onScreenMessage(buffer) {
    const bytes = new Uint8Array(buffer);
    if (bytes.length === 0) return;
    screenMessages++;
    if (bytes[0] === 1) {
      applyScreenCodes(bytes.subarray(1), screen);
    } else if (bytes[0] === 2 && bytes.length === 1 + 2 * DESK_PIXELS) {
      const view = new DataView(buffer, 1);
      for (let i = 0; i < DESK_PIXELS; i++) screen[i] = view.getUint16(2 * i, true);
    } else {
      return;
    }
    draw();
  }

  // --- state ---------------------------------------------------------------

  function showState(state, text) {
    stateLine.dataset.state = state;
    stateLine.textContent = text;
  }

  function showRole() {
    role.textContent = operates ? "Operating" : "View only";
    role.classList.toggle("operates", operates);
    pinForm.classList.toggle("hidden", operates);
    document.body.classList.toggle("view-only", !operates);
  }

  function onTextMessage(text) {
    let m;
    try {
      m = JSON.parse(text);
    } catch (e) {
      return;
    }
    if (m.type === "state") {
      showState(m.state, m.text || "");
      operates = !!m.operates;
      showRole();
    } else if (m.type === "pin") {
      if (m.result === "accepted") {
        acceptedPin = pendingPin;
        operates = true;
        pinNote.textContent = "";
      } else if (m.result === "wrong") {
        pinNote.textContent = "Wrong PIN: " + m.triesLeft + " more tries.";
      } else if (m.result === "locked") {
        pinNote.textContent = "Too many wrong PINs: try again in " + m.seconds + " s.";
      }
      pinField.value = "";
      showRole();
    } else if (m.type === "late") {
      pinNote.textContent = "The network is slow: input came too late and was dropped.";
    }
  }

  // --- the connection to the remote ----------------------------------------

  let pendingPin = "";
  let clockTimer = 0;

  function send(message) {
    if (!socket || socket.readyState !== WebSocket.OPEN) return;
    message.ms = performance.now();
    socket.send(JSON.stringify(message));
  }

  function connect() {
    // The page's own address carries the token: /TOKEN/ and /TOKEN/ws.
    const scheme = location.protocol === "https:" ? "wss:" : "ws:";
    socket = new WebSocket(scheme + "//" + location.host + location.pathname.replace(/[^/]*$/, "") + "ws");
    socket.binaryType = "arraybuffer";
    socket.onopen = () => {
      send({ t: "clock" });
      clockTimer = setInterval(() => send({ t: "clock" }), 1000);
      if (acceptedPin) {
        pendingPin = acceptedPin;
        send({ t: "pin", pin: acceptedPin });
      }
    };
    socket.onmessage = (event) => {
      if (typeof event.data === "string") onTextMessage(event.data);
      else onScreenMessage(event.data);
    };
    socket.onclose = (event) => {
      clearInterval(clockTimer);
      socket = null;
      operates = false;
      showRole();
      showState("waiting", event.reason || "Waiting for the remote...");
      // Back by itself when the remote is.
      setTimeout(connect, 2000);
    };
  }

  pinForm.addEventListener("submit", (event) => {
    event.preventDefault();
    pendingPin = pinField.value.trim();
    send({ t: "pin", pin: pendingPin });
  });

  // --- the pen -------------------------------------------------------------

  let penPointer = null;

  function deskPoint(event) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - r.left) * DESK_WIDTH / r.width);
    const y = Math.floor((event.clientY - r.top) * DESK_HEIGHT / r.height);
    return {
      x: Math.min(DESK_WIDTH - 1, Math.max(0, x)),
      y: Math.min(DESK_HEIGHT - 1, Math.max(0, y)),
    };
  }

  canvas.addEventListener("pointerdown", (event) => {
    if (penPointer !== null || !operates) return;
    penPointer = event.pointerId;
    canvas.setPointerCapture(event.pointerId);
    send({ t: "pen-down", ...deskPoint(event) });
    event.preventDefault();
  });
  canvas.addEventListener("pointermove", (event) => {
    if (event.pointerId !== penPointer) return;
    send({ t: "pen-move", ...deskPoint(event) });
  });
  const penUp = (event) => {
    if (event.pointerId !== penPointer) return;
    penPointer = null;
    send({ t: "pen-up", ...deskPoint(event) });
  };
  canvas.addEventListener("pointerup", penUp);
  canvas.addEventListener("pointercancel", penUp);
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());

  // --- buttons: one press from pointer down to pointer up ------------------

  for (const button of document.querySelectorAll("button.hw")) {
    const code = Number(button.dataset.code);
    let pointer = null;
    button.addEventListener("pointerdown", (event) => {
      if (pointer !== null || !operates) return;
      pointer = event.pointerId;
      button.setPointerCapture(event.pointerId);
      button.classList.add("pressed");
      send({ t: "button-down", code });
      event.preventDefault();
    });
    const release = (event) => {
      if (event.pointerId !== pointer) return;
      pointer = null;
      button.classList.remove("pressed");
      send({ t: "button-up", code });
    };
    button.addEventListener("pointerup", release);
    button.addEventListener("pointercancel", release);
    button.addEventListener("contextmenu", (event) => event.preventDefault());
  }

  // --- the keyboard field: characters as typed, and the keys without one ---

  const keyCodes = { Enter: 13, Backspace: 8, Tab: 9, Escape: 27, Delete: 46 };
  keysField.addEventListener("keydown", (event) => {
    const code = keyCodes[event.key];
    if (code === undefined) return;
    event.preventDefault();
    if (operates) send({ t: "key", code });
  });
  keysField.addEventListener("beforeinput", (event) => {
    // The field stays empty: what is typed goes to the desk, not here.
    event.preventDefault();
    if (!operates) return;
    if (event.inputType === "insertText" && event.data) {
      for (const c of event.data) send({ t: "char", code: c.charCodeAt(0) });
    } else if (event.inputType === "deleteContentBackward") {
      send({ t: "key", code: 8 });
    } else if (event.inputType === "insertLineBreak" || event.inputType === "insertParagraph") {
      send({ t: "key", code: 13 });
    }
  });
  // Text composed by a phone's keyboard arrives after composition.
  keysField.addEventListener("compositionend", (event) => {
    if (operates && event.data) for (const c of event.data) send({ t: "char", code: c.charCodeAt(0) });
    keysField.value = "";
  });

  // For the browser tests: what the page shows, read through DevTools.
  window.deskwandPage = {
    framesDrawn: () => framesDrawn,
    drawnAt: () => drawnAt,
    // The time of the next draw, without polling the page.
    nextDraw: () => new Promise((resolve) => drawWaiters.push(resolve)),
    screenMessages: () => screenMessages,
    operates: () => operates,
    scale: () => scale,
  };

  fitScreen();
  showRole();
  draw();
  connect();
})();
