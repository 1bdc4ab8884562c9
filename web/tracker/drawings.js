// The instrument editor's drawings: its volume envelope, from its fields,
// the waveform as the voice plays it, and the shape of each waveform a
// sequence row chooses.  Main thread.

// The volume over ticks: attack from 0 to its level, decay to its level,
// sustain held, release to its level.
export function drawEnvelope(canvas, instrument) {
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, canvas.width, canvas.height);
  const scale = instrument.volume / 64;
  const points = [[0, 0]];
  let tick = 0;
  for (const [length, level] of [[instrument.attackLength, instrument.attackVolume],
    [instrument.decayLength, instrument.decayVolume], [instrument.sustainLength, null],
    [instrument.releaseLength, instrument.releaseVolume]]) {
    tick += length;
    points.push([tick, level ?? points[points.length - 1][1]]);
  }
  points.push([tick + Math.max(4, tick / 8), points[points.length - 1][1]]);
  const width = points[points.length - 1][0] || 1;
  g.strokeStyle = '#7fd';
  g.beginPath();
  points.forEach(([t, level], k) => {
    const x = (t / width) * (canvas.width - 2) + 1;
    const y = canvas.height - 2 - (level / 64) * scale * (canvas.height - 4);
    if (k === 0) g.moveTo(x, y);
    else g.lineTo(x, y);
  });
  g.stroke();
}

// The voice's output as an oscilloscope shows it: samples, 16-bit, drawn
// across the canvas and scaled to their peak (one voice of four is quiet);
// nothing when there are none (a song the player refuses).
export function drawWaveform(canvas, samples) {
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, canvas.width, canvas.height);
  if (!samples?.length) return;
  let peak = 1;
  for (const value of samples) peak = Math.max(peak, Math.abs(value));
  g.strokeStyle = '#fd7';
  g.beginPath();
  samples.forEach((value, i) => {
    const x = (i / samples.length) * canvas.width;
    const y = canvas.height / 2 - (value / peak) * (canvas.height / 2 - 3);
    if (i === 0) g.moveTo(x, y);
    else g.lineTo(x, y);
  });
  g.stroke();
}

// One period of each waveform a sequence row chooses, -1..1 at 0..1: 1
// triangle, 2 sawtooth, 3 square (an even one), 4 noise; 0 keeps the voice's,
// drawn as a dotted line.
const NOISE = [0.1, 0.9, -0.6, 0.3, -1, 0.7, -0.2, 1, -0.8, 0.4, -0.4, 0.8, -0.9, 0.2, 0.6, -0.7];
const SHAPES = {
  1: (t) => (t < 0.25 ? 4 * t : t < 0.75 ? 2 - 4 * t : 4 * t - 4),
  2: (t) => 2 * t - 1,
  3: (t) => (t < 0.5 ? -1 : 1),
  4: (t) => NOISE[Math.min(NOISE.length - 1, Math.floor(t * NOISE.length))],
};

export function drawWaveformShape(canvas, waveform) {
  const g = canvas.getContext('2d');
  const { width, height } = canvas;
  g.clearRect(0, 0, width, height);
  g.strokeStyle = '#fd7';
  g.lineWidth = 1.5;
  const shape = SHAPES[waveform];
  g.setLineDash(shape ? [] : [2, 3]);
  g.beginPath();
  const steps = width - 4;
  for (let x = 0; x <= steps; x++) {
    // Two periods; the square's and the noise's edges stay sharp at one pixel.
    const t = ((2 * x) / steps) % 1;
    const y = shape ? shape(t) : 0;
    const point = [x + 2, height / 2 - y * (height / 2 - 2)];
    if (x === 0) g.moveTo(...point);
    else g.lineTo(...point);
  }
  g.stroke();
}
